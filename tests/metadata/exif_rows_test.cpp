/*
 * Checks how FillExifList turns a PhotoInfo record into labelled display rows, and when it leaves
 * a row out. Most cases start from FreshRecord, apply one change through RowAfter, and look up a
 * single label with ValueOf, so a missing label means the row was dropped. Other tests read
 * fixture photos with ReadPhotoMetadata. They check row order, Korean labels, the text that
 * ExifRowsAsText joins, and that ExpandMarkText reads the same ISO value from the same record.
 */
#include "support/test_paths.h"
#include "metadata/exif_rows.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "metadata/mark_text.h"
#include "metadata/photo_metadata_reader.h"
#include "support/scoped_environment_variable.h"

namespace km::metadata {
namespace {

using platform::UiLanguage;

// Fixture directory from the build-time macro; every file-based test below joins a file name onto
// it.
const std::filesystem::path kPhotos = KM_FIXTURE_PHOTOS;

// What the reader leaves in a record before the Exif block adds anything.
PhotoInfo FreshRecord() {
    PhotoInfo info;
    // A full path on purpose: the File Name row shows only the last component, which
    // FileRowsAlwaysComeFirst expects as IMG_0001.JPG.
    info.fileName = "/photos/IMG_0001.JPG";
    info.fileSize = 123456;
    // These presets keep rows out until a case sets them. Bias rows vanish at -500 and below, and
    // flash and metering rows vanish at -1, as the cases in NumbersWithTheirFormats and CodeNames
    // show.
    info.exposureBias = -900;
    info.flashUsed = -1;
    info.meteringMode = -1;
    return info;
}

// Returns the value of the first row whose label matches byte for byte, or nullopt when none does.
// Korean rows must therefore be looked up by their Korean label.
std::optional<std::string> ValueOf(const std::vector<ExifRow>& rows, const std::string& label) {
    for (const ExifRow& row : rows)
        if (row.label == label) return row.value;
    return std::nullopt;
}

// Runs a change on a fresh record and answers the value of one row (nothing: no row).
template <typename Change>
std::optional<std::string> RowAfter(Change change, const std::string& label,
                                    UiLanguage language = UiLanguage::English) {
    PhotoInfo info = FreshRecord();
    change(info);
    // Index 0 of 1 file. Judging by FileRowsAlwaysComeFirst, where index 2 of 9 prints as "3/ 9",
    // the index is zero-based and shown one higher.
    return ValueOf(FillExifList(info, 0, 1, language), label);
}

// A nonzero denominator wins outright, so 60 with zero seconds still gives 1/60s. With denominator
// 0 the seconds decide: 0.0125 becomes 1/80s, 0.3 becomes 1/3s, 0.75 prints as 0.8s, 2.005 as 2s
// and 2.5 as 2.5s. Zero in both fields leaves no row.
TEST(FillExifList, ExposureTimeText) {
    const struct {
        int denominator;
        double seconds;
        const char* expected;  // nullptr: no row
    } cases[] = {
        {250, 0.004, "1/250s"}, {60, 0, "1/60s"}, {0, 0.004, "0.004s"}, {0, 2.5, "2.5s"},
        {0, 2.0, "2s"},         {0, 2.005, "2s"}, {0, 30.0, "30s"},     {0, 0.0125, "1/80s"},
        {0, 0.3, "1/3s"},       {0, 0.5, "1/2s"}, {0, 0.01, "1/100s"},  {0, 0.75, "0.8s"},
        {0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto value = RowAfter(
            [&](PhotoInfo& info) {
                // Both fields are set in every case, so each case tests how they combine rather
                // than either one alone.
                info.exposureDenominator = c.denominator;
                info.exposureTime = c.seconds;
            },
            "Exposure Time");
        if (c.expected == nullptr)
            EXPECT_FALSE(value.has_value());
        else
            EXPECT_EQ(value, c.expected);
    }
}

// Each case sets one field on a fresh record. The lambdas capture nothing, so they convert to the
// plain function pointer the table holds. Focal length and aperture keep one decimal (18 becomes
// 18.0mm, 11 becomes 11.0), and an ISO below 10 gets a leading blank. An ISO of -1 reads Auto and
// a distance of -1 reads Infinity. Zero in these fields drops the row.
TEST(FillExifList, NumbersWithTheirFormats) {
    const struct {
        const char* label;
        void (*change)(PhotoInfo&);
        const char* expected;  // nullptr: no row
    } cases[] = {
        {"Focal Length", [](PhotoInfo& i) { i.focalLength = 18; }, "18.0mm"},
        {"Focal Length", [](PhotoInfo& i) { i.focalLength = 5.8; }, "5.8mm"},
        {"Focal Length", [](PhotoInfo& i) { i.focalLength = 0; }, nullptr},
        {"Aperture", [](PhotoInfo& i) { i.apertureFNumber = 5.6; }, "5.6"},
        {"Aperture", [](PhotoInfo& i) { i.apertureFNumber = 11; }, "11.0"},
        {"ISO equiv.", [](PhotoInfo& i) { i.isoEquivalent = 100; }, "100"},
        {"ISO equiv.", [](PhotoInfo& i) { i.isoEquivalent = 5; }, " 5"},
        {"ISO equiv.", [](PhotoInfo& i) { i.isoEquivalent = -1; }, "Auto"},
        {"ISO equiv.", [](PhotoInfo& i) { i.isoEquivalent = 0; }, nullptr},
        {"Subject Distance", [](PhotoInfo& i) { i.distance = 1.5; }, "1.50m"},
        {"Subject Distance", [](PhotoInfo& i) { i.distance = -1; }, "Infinity"},
        {"Subject Distance", [](PhotoInfo& i) { i.distance = 0; }, nullptr},
        {"Exposure bias", [](PhotoInfo& i) { i.exposureBias = 0; }, "EV0.0"},
        {"Exposure bias", [](PhotoInfo& i) { i.exposureBias = -0.7; }, "EV-0.7"},
        {"Exposure bias", [](PhotoInfo& i) { i.exposureBias = 1.3333; }, "EV1.3"},
        {"Exposure bias", [](PhotoInfo& i) { i.exposureBias = -499; }, "EV-499.0"},
        {"Exposure bias", [](PhotoInfo& i) { i.exposureBias = -500; }, nullptr},
        {"Flash used", [](PhotoInfo& i) { i.flashUsed = 1; }, "Yes"},
        {"Flash used", [](PhotoInfo& i) { i.flashUsed = 0; }, "No"},
        {"Flash used", [](PhotoInfo& i) { i.flashUsed = -1; }, nullptr},
        {"Resolution",
         [](PhotoInfo& i) {
             // Resolution needs both sides; the next case, with only a width, gives no row.
             i.width = 7;
             i.height = 5;
         },
         "7 x 5"},
        {"Resolution", [](PhotoInfo& i) { i.width = 7; }, nullptr},
        {"Color/BW",
         [](PhotoInfo& i) {
             // isColor is left at its default here, and the row appears. Setting isColor to 1
             // drops it, and so does a zero width. The row therefore appears only for a non-colour
             // image that has a width.
             i.width = 7;
             i.height = 5;
         },
         "Block and White"},
        {"Color/BW",
         [](PhotoInfo& i) {
             i.width = 7;
             i.height = 5;
             i.isColor = 1;
         },
         nullptr},
        {"Color/BW",
         [](PhotoInfo& i) {
             i.width = 0;
             i.height = 5;
         },
         nullptr},
        {"Lens Attached",
         [](PhotoInfo& i) {
             // Lens text takes precedence over the focal range. Without text, an equal min and max
             // print as one focal length and differing ones as a range. A min with no max gives no
             // row.
             i.lensText = "EF-S18-55mm f/3.5-5.6";
             i.lensMinFocal = 1;
         },
         "EF-S18-55mm f/3.5-5.6"},
        {"Lens Attached",
         [](PhotoInfo& i) {
             i.lensMinFocal = 50;
             i.lensMaxFocal = 50;
         },
         "50mm"},
        {"Lens Attached",
         [](PhotoInfo& i) {
             i.lensMinFocal = 18;
             i.lensMaxFocal = 55;
         },
         "18-55mm"},
        {"Lens Attached", [](PhotoInfo& i) { i.lensMinFocal = 18; }, nullptr},
        {"Comment", [](PhotoInfo& i) { i.comments = "one\ntwo\r\nthree\n"; }, "onetwo\rthree"},
        {"Comment", [](PhotoInfo& i) { i.comments = "\n\n"; }, nullptr},
        {"Jpeg Quality", [](PhotoInfo& i) { i.compressionLevel = 4; }, "Fine"},
        {"Jpeg Quality",
         [](PhotoInfo& i) {
             // Compression levels 4, 2 and 1 give Fine, Normal and Basic, and 3 gives nothing. A
             // level beats the Nikon quality text. That text is shown as stored, trailing blanks
             // kept, only when the level is left unset.
             i.compressionLevel = 2;
             i.nikonQuality = "FINE";
         },
         "Normal"},
        {"Jpeg Quality", [](PhotoInfo& i) { i.compressionLevel = 1; }, "Basic"},
        {"Jpeg Quality", [](PhotoInfo& i) { i.compressionLevel = 3; }, nullptr},
        {"Jpeg Quality", [](PhotoInfo& i) { i.nikonQuality = "FINE   "; }, "FINE   "},
        {"Jpeg Quality", [](PhotoInfo&) {}, nullptr},
    };
    // The Comment cases above show that line feeds are dropped but a carriage return stays
    // ("two\r\nthree" becomes "two\rthree"). A comment of only line feeds leaves no row.
    for (const auto& c : cases) {
        // The trace names the label and the expectation, because many cases share a label.
        SCOPED_TRACE(std::string(c.label) + " -> " + (c.expected ? c.expected : "no row"));
        // The table's function pointer serves as RowAfter's Change argument.
        const auto value = RowAfter(c.change, c.label);
        if (c.expected == nullptr)
            EXPECT_FALSE(value.has_value()) << *value;
        else
            EXPECT_EQ(value, c.expected);
    }
}

// The array index is the orientation code: codes 1 to 8 name their transform in table order, and 0
// gives no row.
TEST(FillExifList, CodeNames) {
    const char* orientations[] = {nullptr,      "Normal",        "flip horizontal",
                                  "rotate 180", "flip vertical", "transpose",
                                  "rotate 90",  "transverse",    "rotate 270"};
    for (int code = 0; code <= 8; ++code) {
        SCOPED_TRACE(code);
        const auto value = RowAfter([&](PhotoInfo& i) { i.orientation = code; }, "Orientation");
        if (orientations[code] == nullptr)
            EXPECT_FALSE(value.has_value());
        else
            EXPECT_EQ(value, orientations[code]);
    }
    // One code drives both tables. Metering 1 to 6 and 10 to 12 have names, and 10 to 12 are the
    // program's own metering codes for Canon notes. Program Mode names 1 to 4 and 10 to 15, its
    // Canon exposure modes, as the fixture comparison builds them. Every other code gives no row.
    const struct {
        int code;
        const char* metering;  // nullptr: no row
        const char* program;
    } cases[] = {
        {-1, nullptr, nullptr},       {0, nullptr, nullptr},
        {1, "Average", "Manual"},     {2, "Center-weighted", "Program"},
        {3, "Spot", "Av-priority"},   {4, "Multi-spot", "Tv-priority"},
        {5, "Evaluative", nullptr},   {6, "Partial", nullptr},
        {7, nullptr, nullptr},        {10, "Evaluative", "Easy Shooting"},
        {11, "Spot", "Program"},      {12, "Center-weighted", "Tv-priority"},
        {13, nullptr, "Av-priority"}, {14, nullptr, "Manual"},
        {15, nullptr, "A-DEP"},       {255, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each field is set on its own fresh record, so the metering code cannot affect the
        // Program Mode row or the other way round.
        const auto metering =
            RowAfter([&](PhotoInfo& i) { i.meteringMode = c.code; }, "Metering Mode");
        const auto program =
            RowAfter([&](PhotoInfo& i) { i.exposureProgram = c.code; }, "Program Mode");
        EXPECT_EQ(metering, c.metering ? std::optional<std::string>(c.metering) : std::nullopt);
        EXPECT_EQ(program, c.program ? std::optional<std::string>(c.program) : std::nullopt);
    }
}

// Canon is matched case-insensitively but only as the whole make, so "Canon Inc" gets nothing, and
// for Canon only light sources 50 to 56 give a row. Other makes, even an empty one, name Exif
// sources 1 to 3. A non-empty Nikon white balance text replaces any light source and keeps its
// trailing blanks.
TEST(FillExifList, WhiteBalanceByMake) {
    const struct {
        const char* make;
        int lightSource;
        const char* nikonWhiteBalance;
        const char* expected;  // nullptr: no row
    } cases[] = {
        {"Canon", 50, "", "Auto"},        {"CANON", 51, "", "Sunny"},
        {"canon", 52, "", "Cloudy"},      {"Canon", 53, "", "Tungsten"},
        {"Canon", 54, "", "Fluorescent"}, {"Canon", 55, "", "Flash"},
        {"Canon", 56, "", "Custom"},      {"Canon", 1, "", nullptr},
        {"Canon Inc", 50, "", nullptr},   {"NIKON", 1, "", "Daylight"},
        {"NIKON", 2, "", "Fluorescent"},  {"", 3, "", "Tungsten"},
        {"NIKON", 4, "", nullptr},        {"NIKON", 0, "", nullptr},
        {"NIKON", 0, "AUTO  ", "AUTO  "}, {"NIKON", 2, "SUNNY", "SUNNY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.make) + " " + std::to_string(c.lightSource));
        const auto value = RowAfter(
            [&](PhotoInfo& i) {
                i.cameraMake = c.make;
                i.lightSource = c.lightSource;
                i.nikonWhiteBalance = c.nikonWhiteBalance;
            },
            "White Balance");
        EXPECT_EQ(value, c.expected ? std::optional<std::string>(c.expected) : std::nullopt);
    }
}

TEST(FillExifList, FileRowsAlwaysComeFirst) {
    // Forcing TZ and calling tzset makes fileTime format the same on every machine; without tzset
    // the C library could keep the old zone.
    km::test::ScopedEnvironmentVariable timeZone("TZ", "UTC");
    tzset();
    PhotoInfo info = FreshRecord();
    info.fileTime = 1700000000;
    // A fresh record with no Exif values yields only the four file rows. Index 2 shows as 3, with
    // a blank before the count of 9.
    const std::vector<ExifRow> rows = FillExifList(info, 2, 9, UiLanguage::English);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Number", "3/ 9"},
        {"File Name", "IMG_0001.JPG"},
        {"File Size", "123456 bytes"},
        {"File Date", "2023:11:14 22:13:20"},
    };
    // ASSERT rather than EXPECT, so the loop below never indexes past a shorter vector.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, expected[i].first);
        EXPECT_EQ(rows[i].value, expected[i].second);
    }
    // ExifRowsAsText writes each row as "label : value" and ends every row with a line feed, the
    // last one included.
    EXPECT_EQ(ExifRowsAsText(rows),
              "Number : 3/ 9\nFile Name : IMG_0001.JPG\nFile Size : 123456 bytes\nFile Date : "
              "2023:11:14 22:13:20\n");
}

// A photo that cannot be read still gets the file rows. The one without metadata also gets
// Resolution from the image's own size.
TEST(FillExifList, UnreadableFileKeepsItsFileRows) {
    const struct {
        const char* file;
        std::vector<std::string> labels;
    } cases[] = {
        {"truncated_17_bytes.jpg", {"Number", "File Name", "File Size", "File Date"}},
        {"no_metadata.jpg", {"Number", "File Name", "File Size", "File Date", "Resolution"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PhotoInfo info;
        // The return value is not checked, because both cases only test which rows a possibly
        // failed read leaves.
        ReadPhotoMetadata(kPhotos / c.file, false, {}, true, info);
        std::vector<std::string> labels;
        for (const ExifRow& row : FillExifList(info, 0, 1, UiLanguage::English))
            labels.push_back(row.label);
        EXPECT_EQ(labels, c.labels);
    }
}

// Values from expected.jsonl for this file (the lens is exiv2's "18-70mm F3.5-4.5"); two that
// it does not list were read from the file's bytes: CompressedBitsPerPixel 4/1 and the Nikon
// maker note's tag 0x8D "MODE2   ".
TEST(FillExifList, NikonD70InBothLanguages) {
    PhotoInfo info;
    // Read once and reused for both languages, so only the labels may change between passes.
    ASSERT_TRUE(ReadPhotoMetadata(kPhotos / "Nikon_D70_usercomment.jpg", false, {}, true, info));
    const struct {
        const char* english;
        const char* korean;
        const char* value;  // nullptr: the file's date, checked by form
    } expected[] = {
        {"Number", "번호", "2/ 5"},
        {"File Name", "파일 이름", "Nikon_D70_usercomment.jpg"},
        {"File Size", "파일 크기", "3661 bytes"},
        {"File Date", "파일 날짜", nullptr},
        {"Camera Make", "카메라 제조사", "NIKON CORPORATION"},
        {"Camera Model", "카메라 모델명", "NIKON D70"},
        {"Software", "소프트웨어", "Ver.1.02 "},
        {"Date/Time", "촬영 날짜", "2005:01:14 08:57:59"},
        {"Resolution", "해상도", "71 x 47"},
        {"Orientation", "회전 정보", "Normal"},
        {"Focal Length", "초점 거리", "56.0mm"},
        {"Exposure Time", "셔터 속도", "1/60s"},
        {"Aperture", "조리개 값", "5.0"},
        {"ISO equiv.", "ISO 값", "200"},
        {"Lens Attached", "사용 렌즈", "18-70mm f/3.5-4.5"},
        {"Flash used", "플래쉬 사용", "Yes"},
        {"Exposure bias", "노출 보정", "EV0.0"},
        {"White Balance", "화이트 밸런스", "AUTO        "},
        {"Metering Mode", "측광 모드", "Evaluative"},
        {"Program Mode", "프로그램 모드", "Av-priority"},
        {"Jpeg Quality", "Jpeg 저장품질", "Fine"},
        {"Sharpness", "Sharpness", "MED.H "},
        {"Focus Mode", "Focus Mode", "AF-S  "},
        {"Color Space", "Color Space", "MODE2   "},
        {"Comment", "코멘트", "curve: fotogenics point and shoot"},
    };
    // File Date depends on the fixture file's time stamp, so only its layout is matched.
    const std::regex date("\\d{4}:\\d\\d:\\d\\d \\d\\d:\\d\\d:\\d\\d");
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Korean}) {
        SCOPED_TRACE(language == UiLanguage::Korean ? "Korean" : "English");
        // Index 1 of 5 gives "2/ 5". Comparing row by row also pins the order of all rows. The
        // last Nikon labels (Sharpness, Focus Mode, Color Space) read the same in both languages.
        const std::vector<ExifRow> rows = FillExifList(info, 1, 5, language);
        ASSERT_EQ(rows.size(), std::size(expected));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& e = expected[i];
            EXPECT_EQ(rows[i].label, language == UiLanguage::Korean ? e.korean : e.english);
            if (e.value)
                EXPECT_EQ(rows[i].value, e.value) << e.english;
            else
                EXPECT_TRUE(std::regex_match(rows[i].value, date)) << rows[i].value;
        }
    }
}

// A phone's low real speed (expected.jsonl: ISO 32) reads the same in the window's row and
// in a mark's placeholders, both from the one record.
TEST(FillExifList, LowPhoneIsoShowsAsStoredInRowsAndMarkText) {
    PhotoInfo info;
    ASSERT_TRUE(ReadPhotoMetadata(kPhotos / "Apple_iPhone6.jpg", false, {}, true, info));
    // The row shows the stored 32 unchanged.
    EXPECT_EQ(ValueOf(FillExifList(info, 0, 1, UiLanguage::English), "ISO equiv."), "32");
    // In the mark text, [E5] adds an "ISO " prefix and [E5-1] gives the bare number.
    EXPECT_EQ(ExpandMarkText("[E5]|[E5-1]", 0, info, {}, UiLanguage::English), "ISO 32|32");
}

TEST(FillExifList, KoreanValueForms) {
    // With isColor left unset, a 5 x 1 image counts as black and white.
    const auto grey = [](PhotoInfo& i) {
        i.width = 5;
        i.height = 1;
    };
    EXPECT_EQ(RowAfter(grey, "컬러/흑백", UiLanguage::Korean), "흑백");
    // The Korean label for distance is its own word, not a translation of "Subject Distance" kept
    // in English.
    EXPECT_EQ(RowAfter([](PhotoInfo& i) { i.distance = -1; }, "거리", UiLanguage::Korean),
              "무한대");
    // The flash value stays "Yes" in Korean.
    EXPECT_EQ(RowAfter([](PhotoInfo& i) { i.flashUsed = 1; }, "플래쉬 사용", UiLanguage::Korean),
              "Yes");
}

}  // namespace
}  // namespace km::metadata
