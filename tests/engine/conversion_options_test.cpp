/*
 * Tests SignatureMark, a fixed record of 688 bytes whose texts are kept in an ANSI code page or in
 * UTF-8 as the writing UI language allows, and the ConversionOptions helpers that reset options,
 * apply defaults, count steps per file and park the print-mode fields. DistinctMark and Scrambled
 * give every field a value of its own, so a shifted, swapped or forgotten field shows in the
 * checks. The print-mode tests follow the order the helpers need: park after loading, restore
 * before saving, force again after the save.
 */
#include "engine/conversion_options.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "support/scoped_environment_variable.h"

namespace km::engine {
namespace {

using km::test::ScopedEnvironmentVariable;
using platform::UiLanguage;

// Builds a little-endian 32-bit value, so bytes 04 03 02 01 give 0x01020304; the top byte is cast
// first because the others promote to int, where a byte of 0x80 or more shifted by 24 would
// overflow.
std::uint32_t U32At(const SignatureMark::Record& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Reads up to the first NUL from offset, so it depends on each text field holding one.
std::string TextAt(const SignatureMark::Record& bytes, std::size_t offset) {
    return reinterpret_cast<const char*>(bytes.data() + offset);
}

// Every field a different value, so a swapped or shifted field shows.
SignatureMark DistinctMark() {
    SignatureMark mark;
    mark.markKind = 0x01020304;
    mark.markPosition = 0x05060708;
    // A negative offset, which the record must store as 0xFFFFFFFE in two's complement.
    mark.markOffsetX = -2;
    mark.markOffsetY = 0x11121314;
    EXPECT_TRUE(mark.SetSourceAnsi("[E2] (\xB1\xBC [E3])"));
    mark.markTransparency = 0x21222324;
    mark.markTextClass = 0x31323334;
    EXPECT_TRUE(mark.SetFontAnsi("Tahoma, 20, Bold 700, Italic"));
    mark.markColor = 0x41424344;
    mark.markShadow = 0x51525354;
    mark.markShadowColor = 0xF1F2F3F4;
    return mark;
}

TEST(SignatureMark, BytesFollowTheStoredLayout) {
    SignatureMark mark = DistinctMark();
    mark.markCodePage = 949;  // the texts' code page, in the once reserved field
    const SignatureMark::Record bytes = mark.ToBytes();
    // From the offsets below: the source text takes bytes 16 to 535 (520 bytes) and the font bytes
    // 544 to 671 (128), which is why 519 and 127 characters are the longest texts accepted.
    ASSERT_EQ(bytes.size(), 688u);
    EXPECT_EQ(bytes[0], 0x04);  // little-endian
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(U32At(bytes, 0), 0x01020304u);
    EXPECT_EQ(U32At(bytes, 4), 0x05060708u);
    EXPECT_EQ(U32At(bytes, 8), 0xFFFFFFFEu);
    EXPECT_EQ(U32At(bytes, 12), 0x11121314u);
    EXPECT_EQ(TextAt(bytes, 16), "[E2] (\xB1\xBC [E3])");
    EXPECT_EQ(U32At(bytes, 536), 0x21222324u);
    EXPECT_EQ(U32At(bytes, 540), 0x31323334u);
    EXPECT_EQ(TextAt(bytes, 544), "Tahoma, 20, Bold 700, Italic");
    EXPECT_EQ(U32At(bytes, 672), 0x41424344u);
    EXPECT_EQ(U32At(bytes, 676), 0x51525354u);
    EXPECT_EQ(U32At(bytes, 680), 0xF1F2F3F4u);
    EXPECT_EQ(U32At(bytes, 684), 949u);
    // The unused tail of each text is zero, so equal marks store equal bytes.
    EXPECT_EQ(bytes[535], 0);
    EXPECT_EQ(bytes[671], 0);
}

TEST(SignatureMark, RecordRoundTrips) {
    const SignatureMark mark = DistinctMark();
    EXPECT_EQ(SignatureMark::FromBytes(mark.ToBytes()), mark);
    EXPECT_EQ(SignatureMark::FromBytes(mark.ToBytes()).ToBytes(), mark.ToBytes());

    // Code pages are kept; any other number there names none (older records hold 0).
    for (const std::uint32_t number : {0u, 949u, 1252u, 65001u, 0x5Au, 950u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(number);
        SignatureMark::Record stored = mark.ToBytes();
        stored[684] = static_cast<std::uint8_t>(number);
        stored[685] = static_cast<std::uint8_t>(number >> 8);
        stored[686] = static_cast<std::uint8_t>(number >> 16);
        stored[687] = static_cast<std::uint8_t>(number >> 24);
        const bool known = number == 949 || number == 1252 || number == 65001;
        EXPECT_EQ(SignatureMark::FromBytes(stored).markCodePage, known ? number : 0u);
    }
}

// Texts are kept in the writing UI's ANSI code page where it holds them (older programs read
// those), else in UTF-8; either way they read back the same in both UI languages.
TEST(SignatureMark, TextsReadTheSameInEitherLanguage) {
    using platform::UiLanguage;
    const struct {
        const char* source;
        const char* font;
        UiLanguage writer;
        std::uint32_t codePage;
    } cases[] = {
        {"서울 여행 [E1]", "굴림, 20, not Bold, not Italic", UiLanguage::Korean, 949},
        {"서울 여행 [E1]", "Tahoma, 20, not Bold, not Italic", UiLanguage::English, 65001},
        {"café [E2]", "Tahoma, 20, not Bold, not Italic", UiLanguage::English, 1252},
        {"café [E2]", "굴림, 20, not Bold, not Italic", UiLanguage::Korean, 65001},  // CP949 has no é
        {"/home/u/фото/logo.png", "", UiLanguage::English, 65001},
        {"/home/u/фото/logo.png", "", UiLanguage::Korean, 949},           // CP949 has Cyrillic
        {"plain", "Tahoma, 9, not Bold, not Italic", UiLanguage::Korean, 0},  // ASCII: any code page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        SignatureMark mark;
        ASSERT_TRUE(mark.SetTexts(c.source, c.font, c.writer));
        EXPECT_EQ(mark.markCodePage, c.codePage);
        // In a code page other than UTF-8 the stored bytes are exactly the writer's ANSI form of
        // the text.
        if (c.codePage != 65001) {
            EXPECT_EQ(mark.SourceAnsi(), platform::Utf8ToAnsi(c.source, c.writer)) << "the described form";
        }
        const SignatureMark read = SignatureMark::FromBytes(mark.ToBytes());
        // Whichever UI language reads it, the record gives back the text as written, because it
        // names its own code page.
        for (const UiLanguage reader : {UiLanguage::English, UiLanguage::Korean}) {
            EXPECT_EQ(read.SourceText(reader), c.source);
            EXPECT_EQ(read.FontText(reader), c.font);
        }
    }

    // A record that names no code page reads in the reader's, as before.
    SignatureMark old;
    // A record with code page 0 reads in the reader's language, so the English reading is the same
    // bytes taken as English ANSI.
    old.SetSourceAnsi(platform::Utf8ToAnsi("서울", UiLanguage::Korean));
    EXPECT_EQ(old.SourceText(UiLanguage::Korean), "서울");
    EXPECT_EQ(old.SourceText(UiLanguage::English), platform::AnsiToUtf8(old.SourceAnsi(), UiLanguage::English));

    // Too long for the field in the code page it needs: refused, the mark unchanged.
    SignatureMark kept;
    ASSERT_TRUE(kept.SetTexts("kept", "Tahoma, 9, not Bold, not Italic", UiLanguage::English));
    const SignatureMark before = kept;
    std::string hangul;
    for (int i = 0; i < 174; ++i) hangul += "가";  // 522 bytes in UTF-8, 348 in CP949
    // The field holds 519 bytes: the English writer needs UTF-8 for hangul and its 522 bytes do
    // not fit, while the Korean writer's 348 do.
    EXPECT_FALSE(kept.SetSourceText(hangul, UiLanguage::English));
    EXPECT_EQ(kept, before);
    EXPECT_TRUE(kept.SetSourceText(hangul, UiLanguage::Korean));
    EXPECT_EQ(kept.markCodePage, 949u);
    SignatureMark named = old;
    // Names the Korean code page on a record that had none.
    named.NameCodePage(UiLanguage::Korean);
    EXPECT_EQ(named.markCodePage, 949u);
    EXPECT_EQ(kept.FontText(UiLanguage::English), "Tahoma, 9, not Bold, not Italic");
    // The font's face alone can put both texts into UTF-8, where the text no longer fits.
    EXPECT_FALSE(kept.SetFontText("Café Sans, 9, not Bold, not Italic", UiLanguage::Korean));
    EXPECT_EQ(kept.FontText(UiLanguage::Korean), "Tahoma, 9, not Bold, not Italic");
}

TEST(SignatureMark, StoredTextsWithoutNulAreCutAtTheirField) {
    SignatureMark::Record stored{};
    // No NUL anywhere, so each text must stop at the end of its own field.
    stored.fill('A');
    const SignatureMark mark = SignatureMark::FromBytes(stored);
    // 519 and 127 characters: each field's size minus one, the last byte taken as the terminator.
    EXPECT_EQ(mark.SourceAnsi(), std::string(519, 'A'));
    EXPECT_EQ(mark.FontAnsi(), std::string(127, 'A'));
    // Four 'A' bytes read as one little-endian number.
    EXPECT_EQ(mark.markKind, 0x41414141);
}

TEST(SignatureMark, TextThatDoesNotFitIsRefused) {
    SignatureMark mark;
    ASSERT_TRUE(mark.SetSourceAnsi("old"));
    // 520 characters need 521 bytes with the NUL, one more than the field has; the old text stays.
    EXPECT_FALSE(mark.SetSourceAnsi(std::string(520, 'x')));  // no room for the NUL
    EXPECT_EQ(mark.SourceAnsi(), "old");
    EXPECT_TRUE(mark.SetSourceAnsi(std::string(519, 'x')));
    EXPECT_EQ(mark.SourceAnsi(), std::string(519, 'x'));
    EXPECT_TRUE(mark.SetSourceAnsi("short"));  // the longer old text leaves no trace
    EXPECT_EQ(mark.SourceAnsi(), "short");

    ASSERT_TRUE(mark.SetFontAnsi("Arial, 9, not Bold, not Italic"));
    // The font field works the same way at 128 bytes: 128 characters refused, 127 accepted.
    EXPECT_FALSE(mark.SetFontAnsi(std::string(128, 'f')));
    EXPECT_EQ(mark.FontAnsi(), "Arial, 9, not Bold, not Italic");
    EXPECT_TRUE(mark.SetFontAnsi(std::string(127, 'f')));
}

// Every field away from its default, marks included.
ConversionOptions Scrambled() {
    // Every field away from its default, so a field that reset or defaults leave alone still holds
    // a value that shows.
    ConversionOptions o;
    o.resizeEnabled = 0, o.multiPassResize = 1, o.frameInfoSpare = 1, o.resizeLength = 33;
    o.resizeAlgorithm = 0, o.resizeAxis = 1, o.verticalResizeEnabled = 1;
    o.verticalResizeAxis = 1, o.verticalResizeLength = 44, o.frameInfo2Spare = 1;
    o.keepResizeValue = 0, o.squareFrame = 1, o.cropEnabled = 1, o.cropRatio = 14;
    o.cropArea = 4, o.frameFile = "/skins/a.ini", o.frameIndex = 3, o.autoLevel = 1;
    o.blurEnabled = 1, o.blurLevel = 3, o.embossEnabled = 1, o.sharpenEnabled = 1;
    o.sharpenLevel = 9, o.grayscale = 1, o.negative = 1, o.rotateEnabled = 1, o.rotation = 2;
    o.autoContrast = 1, o.brightnessEnabled = 1, o.contrastEnabled = 1, o.brightness = -30;
    o.contrast = 30, o.noAutoRotate = 1;
    for (int i = 0; i < ConversionOptions::kMarkCount; ++i) {
        o.markEnabled[i] = 1;
        o.marks[i] = DistinctMark();
    }
    o.imageMarkWidth.fill(7), o.imageMarkHeight.fill(8), o.imageMarkTab = 3, o.textMarkTab = 2;
    o.jpegQuality = 10, o.generateHtml = 1, o.folderMode = 2, o.renameFiles = 1;
    o.namingScheme = 20, o.makeSubFolder = 0, o.fileType = 3, o.noExif = 1, o.setDpi = 1;
    o.dpiChoice = 4, o.outputPath = "/elsewhere", o.fileNamePrefix = "p";
    o.fileNamePostfix = "q", o.htmlUrl = "", o.firstFileFolderName = "a";
    o.eachFileFolderName = "b", o.photoPrintMode = 1, o.printModeSaved = {1, 1, 1, 1};
    o.printModeSavedValid = 1, o.stepsPerFile = 99;
    return o;
}

// The fields that ApplyOptionDefaults sets, and their values.
void ExpectListedDefaults(const ConversionOptions& o, const std::string& font) {
    EXPECT_EQ(o.resizeEnabled, 1);
    EXPECT_EQ(o.resizeLength, 640);
    EXPECT_EQ(o.resizeAlgorithm, 2);
    EXPECT_EQ(o.keepResizeValue, 1);
    EXPECT_EQ(o.resizeAxis, 0);
    EXPECT_EQ(o.verticalResizeEnabled, 0);
    EXPECT_EQ(o.verticalResizeAxis, 0);
    EXPECT_EQ(o.verticalResizeLength, 640);
    EXPECT_EQ(o.jpegQuality, 95);
    EXPECT_EQ(o.folderMode, 0);
    EXPECT_EQ(o.makeSubFolder, 1);
    EXPECT_EQ(o.fileType, 0);
    for (const int i : {0, 2, 4, 6}) EXPECT_EQ(o.marks[i].markKind, 0) << i;
    const std::uint32_t colors[4][2] = {
        {0x0000B0, 0x000070}, {0xB00000, 0x700000}, {0x00B000, 0x007000}, {0xB0B000, 0x707000}};
    for (int textMark = 0; textMark < 4; ++textMark) {
        SCOPED_TRACE(textMark);
        const SignatureMark& mark = o.marks[2 * textMark + 1];
        EXPECT_EQ(mark.markKind, 1);
        EXPECT_EQ(mark.FontAnsi(), font);
        EXPECT_EQ(mark.markColor, colors[textMark][0]);
        EXPECT_EQ(mark.markShadowColor, colors[textMark][1]);
    }
    EXPECT_EQ(o.imageMarkWidth, (std::array<int, 4>{100, 100, 100, 100}));
    EXPECT_EQ(o.imageMarkHeight, (std::array<int, 4>{100, 100, 100, 100}));
    EXPECT_EQ(o.fileNamePrefix, "work-");
    EXPECT_EQ(o.blurLevel, 1);
    EXPECT_EQ(o.sharpenLevel, 4);
    EXPECT_EQ(o.rotation, 90);
    EXPECT_EQ(o.htmlUrl, "http://");
    EXPECT_EQ(o.firstFileFolderName, "output");
    EXPECT_EQ(o.eachFileFolderName, "output");
    EXPECT_EQ(o.photoPrintMode, 0);
    EXPECT_EQ(o.printModeSavedValid, 0);
    EXPECT_EQ(o.brightnessEnabled, 0);
    EXPECT_EQ(o.contrastEnabled, 0);
    EXPECT_EQ(o.brightness, 0);
    EXPECT_EQ(o.contrast, 0);
}

const std::string kTahoma = "Tahoma, 20, not Bold, not Italic";

TEST(ResetOptions, EveryFieldTakesItsDefault) {
    // Fixes the home folder, which becomes the default outputPath checked at the end of the test.
    const ScopedEnvironmentVariable home("KELVAMIRON_HOME", "/opt/kelvamiron-home");
    ConversionOptions o = Scrambled();
    ResetOptions(o, UiLanguage::English);
    ExpectListedDefaults(o, kTahoma);

    // Everything else is cleared.
    EXPECT_EQ(o.multiPassResize + o.frameInfoSpare + o.frameInfo2Spare, 0);
    EXPECT_EQ(o.squareFrame + o.cropEnabled + o.cropRatio + o.cropArea + o.frameIndex, 0);
    EXPECT_EQ(o.frameFile, "");
    EXPECT_EQ(o.autoLevel + o.blurEnabled + o.embossEnabled + o.sharpenEnabled, 0);
    EXPECT_EQ(o.grayscale + o.negative + o.rotateEnabled + o.autoContrast + o.noAutoRotate, 0);
    for (int i = 0; i < ConversionOptions::kMarkCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o.markEnabled[i], 0);
        const SignatureMark& mark = o.marks[i];
        EXPECT_EQ(mark.markPosition + mark.markOffsetX + mark.markOffsetY, 0);
        EXPECT_EQ(mark.markTransparency + mark.markTextClass + mark.markShadow, 0);
        EXPECT_EQ(mark.SourceAnsi(), "");
        // An image mark is cleared down to its last byte, font and colours included.
        if (!ConversionOptions::IsTextMark(i)) {  // image marks: every byte zero
            EXPECT_EQ(mark.ToBytes(), SignatureMark::Record{});
        }
    }
    EXPECT_EQ(o.imageMarkTab + o.textMarkTab, 0);
    EXPECT_EQ(o.generateHtml + o.renameFiles + o.namingScheme, 0);
    EXPECT_EQ(o.noExif + o.setDpi + o.dpiChoice, 0);
    EXPECT_EQ(o.fileNamePostfix, "");
    EXPECT_EQ(o.printModeSaved, PrintModeParked{});
    EXPECT_EQ(o.stepsPerFile, 0);
    EXPECT_EQ(o.outputPath, "/opt/kelvamiron-home");
}

TEST(ResetOptions, KoreanFontIsStoredInCp949) {
    const ScopedEnvironmentVariable home("KELVAMIRON_HOME", "/opt/kelvamiron-home");
    ConversionOptions o = Scrambled();
    ResetOptions(o, UiLanguage::Korean);
    for (const int i : {1, 3, 5, 7}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o.marks[i].FontAnsi(), "\xB1\xBC\xB8\xB2, 20, not Bold, not Italic");  // 굴림
    }
    EXPECT_EQ(o.marks[0].FontAnsi(), "");
}

TEST(ApplyOptionDefaults, LeavesFieldsWithoutDefaultsAlone) {
    const ConversionOptions before = Scrambled();
    ConversionOptions o = before;
    // Unlike ResetOptions, this sets only the listed fields and leaves every other value of the
    // user's options in place.
    ApplyOptionDefaults(o, UiLanguage::English);

    ExpectListedDefaults(o, kTahoma);
    // The others keep the user's values.
    EXPECT_EQ(o.multiPassResize, 1);
    EXPECT_EQ(o.cropEnabled, 1);
    EXPECT_EQ(o.cropRatio, 14);
    EXPECT_EQ(o.squareFrame, 1);
    EXPECT_EQ(o.autoLevel, 1);
    EXPECT_EQ(o.renameFiles, 1);
    EXPECT_EQ(o.namingScheme, 20);
    EXPECT_EQ(o.outputPath, "/elsewhere");
    EXPECT_EQ(o.fileNamePostfix, "q");
    EXPECT_EQ(o.frameFile, "/skins/a.ini");
    EXPECT_EQ(o.markEnabled, before.markEnabled);
    EXPECT_EQ(o.printModeSaved, before.printModeSaved);
    for (int i = 0; i < ConversionOptions::kMarkCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o.marks[i].markPosition, before.marks[i].markPosition);
        EXPECT_EQ(o.marks[i].markOffsetX, before.marks[i].markOffsetX);
        EXPECT_EQ(o.marks[i].SourceAnsi(), before.marks[i].SourceAnsi());
        EXPECT_EQ(o.marks[i].markTransparency, before.marks[i].markTransparency);
        EXPECT_EQ(o.marks[i].markShadow, before.marks[i].markShadow);
        // Text marks get their default font and colours; image marks keep theirs.
        if (!ConversionOptions::IsTextMark(i)) {  // image marks keep font and colours
            EXPECT_EQ(o.marks[i].FontAnsi(), before.marks[i].FontAnsi());
            EXPECT_EQ(o.marks[i].markColor, before.marks[i].markColor);
        }
    }
}

TEST(ComputeStepsPerFile, CountsResizePassesAndEachActiveStep) {
    const auto with = [](auto change) {
        ConversionOptions o;
        // With the bicubic algorithm that default case would add a sharpening step; setting 0
        // leaves sharpening to the cases that ask for it.
        o.resizeAlgorithm = 0;  // no automatic sharpening unless a case asks for it
        change(o);
        return ComputeStepsPerFile(o);
    };
    const struct {
        const char* what;
        int steps;
    } cases[] = {
        {"resize", with([](ConversionOptions&) {})},
        {"no resize", with([](ConversionOptions& o) { o.resizeEnabled = 0; })},
        {"multi-pass", with([](ConversionOptions& o) { o.multiPassResize = 1; })},
        {"multi-pass without resize",
         with([](ConversionOptions& o) { o.resizeEnabled = 0, o.multiPassResize = 1; })},
        {"bicubic sharpens", with([](ConversionOptions& o) { o.resizeAlgorithm = 2; })},
        {"sharpen counts once",
         with([](ConversionOptions& o) { o.resizeAlgorithm = 2, o.sharpenEnabled = 1; })},
        {"brightness 0", with([](ConversionOptions& o) { o.brightnessEnabled = 1; })},
        {"brightness 5",
         with([](ConversionOptions& o) { o.brightnessEnabled = 1, o.brightness = 5; })},
        {"contrast off", with([](ConversionOptions& o) { o.contrast = -5; })},
        {"contrast -5", with([](ConversionOptions& o) { o.contrastEnabled = 1, o.contrast = -5; })},
        {"everything", with([](ConversionOptions& o) {
             o.multiPassResize = 1, o.autoLevel = 1, o.autoContrast = 1, o.blurEnabled = 1;
             o.embossEnabled = 1, o.sharpenEnabled = 1, o.grayscale = 1, o.negative = 1;
             o.rotateEnabled = 1, o.brightnessEnabled = 1, o.brightness = 1;
             o.contrastEnabled = 1, o.contrast = 1;
         })},
    };
    // In the order of the cases: 7 with resize and 4 without, multi-pass adds 4 only when
    // resizing, bicubic adds 1 and an explicit sharpen adds none to it, brightness 0 and a
    // contrast that is not enabled add nothing, and brightness 5 or an enabled contrast of -5 add
    // 1 each.
    const int expected[] = {7, 4, 11, 4, 8, 8, 7, 8, 7, 8, 21};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].steps, expected[i]);
    }
}

// The four fields print mode forces, each set opposite to the forced value, so every change shows.
ConversionOptions UserValues(int photoPrintMode) {
    ConversionOptions o;
    o.photoPrintMode = photoPrintMode;
    o.resizeEnabled = 1, o.cropEnabled = 0, o.keepResizeValue = 0, o.squareFrame = 1;
    return o;
}

// Outside print mode nothing changes; in print mode resize and square frame are forced off and
// crop and keep-resize on.
TEST(PrintMode, ForcingOnlyActsInPrintMode) {
    ConversionOptions o = UserValues(0);
    ApplyPrintModeForcing(o);
    EXPECT_EQ(o, UserValues(0));

    o = UserValues(1);
    ApplyPrintModeForcing(o);
    EXPECT_EQ(o.resizeEnabled, 0);
    EXPECT_EQ(o.cropEnabled, 1);
    EXPECT_EQ(o.keepResizeValue, 1);
    EXPECT_EQ(o.squareFrame, 0);
}

// ParkPrintModeAfterLoad keeps the user's four values in the order resize, crop, keep-resize,
// square frame and then forces them, so the store never gets the forced values.
TEST(PrintMode, UserValuesAreParkedAndStoredBack) {
    ConversionOptions o = UserValues(1);
    ParkPrintModeAfterLoad(o);
    EXPECT_EQ(o.printModeSavedValid, 1);
    EXPECT_EQ(o.printModeSaved, (PrintModeParked{1, 0, 0, 1}));
    EXPECT_EQ(o.resizeEnabled, 0);  // forced
    EXPECT_EQ(o.squareFrame, 0);

    // Puts the parked values back; without this call before a save the store would keep the forced
    // ones.
    RestorePrintModeBeforeSave(o);  // the store sees the user's own values
    EXPECT_EQ(o.resizeEnabled, 1);
    EXPECT_EQ(o.cropEnabled, 0);
    EXPECT_EQ(o.keepResizeValue, 0);
    EXPECT_EQ(o.squareFrame, 1);

    ApplyPrintModeForcing(o);  // and the forcing comes back after the save
    EXPECT_EQ(o.cropEnabled, 1);
}

// Parked values that are marked valid outside print mode are dropped on load, so a later restore
// has nothing stale to put back.
TEST(PrintMode, NothingIsParkedOutsidePrintMode) {
    ConversionOptions o = UserValues(0);
    o.printModeSavedValid = 1;
    o.printModeSaved = {0, 1, 1, 0};
    ParkPrintModeAfterLoad(o);
    EXPECT_EQ(o.printModeSavedValid, 0);
    EXPECT_EQ(o.resizeEnabled, 1);

    RestorePrintModeBeforeSave(o);
    EXPECT_EQ(o.resizeEnabled, 1);  // no parked values put back
    EXPECT_EQ(o.squareFrame, 1);
}

}  // namespace
}  // namespace km::engine
