// No single input file, option value, skin or catalogue record makes a conversion hold more
// than the picture budget allows: each hostile case runs through the batch run in a child
// process limited to 1 GB of address space, and its file fails with a message that says why
// (or, for a mark, is left out with one).
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/batch_run.h"
#include "engine/run_wording.h"
#include "engine/pipeline.h"
#include "skins/frame_skin.h"
#include "support/child_process.h"
#include "support/hostile_jpeg.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

// Each child gets 1 << 30 = 1,073,741,824 bytes of address space, so a conversion that really
// tried to hold a picture over the budget would run out of room there instead of passing.
constexpr std::size_t kGigabyte = std::size_t{1} << 30;

// Turns every report from the run into one text line, so a test can compare all that a run said
// with a single string; duplicate questions get YesAll, so the run never waits on an answer.
class RecordingObserver : public RunObserver {
public:
    std::ostringstream told;
    DuplicateDecision AskDuplicate(const DuplicateQuestion&) override { return DuplicateDecision::YesAll; }
    void FileFinished(const FileOutcome& outcome) override {
        // Each finished file becomes "file <problem>: <text>", and the expected strings below are
        // built in this shape; for a converted file the tests expect the text to be empty, giving
        // "file converted: ".
        told << "file " << ProblemName(outcome.problem) << ": " << OutcomeText(outcome) << '\n';
    }
    void Warning(const RunWarning& warning) override { told << "warning: " << WarningText(warning) << '\n'; }

private:
    // Only the problems these tests expect get their own word; any other problem prints "other",
    // so an unexpected outcome still shows up as a mismatch.
    static const char* ProblemName(FileProblem problem) {
        switch (problem) {
            case FileProblem::None: return "converted";
            case FileProblem::Unreadable: return "unreadable";
            case FileProblem::OutOfMemory: return "out of memory";
            case FileProblem::OverPixelLimit: return "over the limit";
            case FileProblem::FrameTooLarge: return "frame too large";
            default: return "other";
        }
    }
};

// The options callback runs after ResetOptions and the fixed output settings, so it can override
// any of them; when a skin is given, the converter gets it with frame index 1.
struct RunSetup {
    std::function<void(ConversionOptions&)> options;  // after the defaults
    std::optional<skins::FrameSkin> skin;
};

// Converts one file in a child limited to 1 GB; what the observer heard, one line each.
std::string ConvertLimited(const std::filesystem::path& file, const std::filesystem::path& out, const RunSetup& setup) {
    // Options, converter and batch run are all made inside the child, so every allocation of the
    // conversion counts against the child's limit, not the test process.
    const auto told = km::test::RunInChildProcess([&] {
        // Without a limit the child does not convert at all; "no limit" then matches no expected
        // text, and the test fails.
        if (!km::test::LimitAddressSpace(kGigabyte)) return std::string("no limit");
        ConversionOptions options;
        ResetOptions(options);
        options.folderMode = 2;
        options.makeSubFolder = 0;
        options.outputPath = out.string();
        // Applied before the converter and batch run are built from these options.
        if (setup.options) setup.options(options);
        RunState run;
        Converter converter(options, run);
        // The frame index is set after the callback, so a skin case always uses frame 1 whatever
        // the callback chose.
        if (setup.skin) {
            converter.frameSkin = setup.skin;
            options.frameIndex = 1;
        }
        RecordingObserver observer;
        BatchRun batch(options, converter, run, &observer);
        batch.Run({file});
        return observer.told.str();
    });
    // When the child yields no text, the result is "child failed", which also matches no
    // expectation.
    return told.value_or("child failed");
}

class PixelLimitRun : public ::testing::Test {
protected:
    // Creates the in folder on first use and returns the path of the written file.
    std::filesystem::path Write(const std::string& name, const km::test::Bytes& bytes) {
        std::filesystem::create_directories(folder / "in");
        km::test::WriteBytes((folder / "in" / name).string(), bytes);
        return folder / "in" / name;
    }
    // A 60 x 60 frame bitmap of 20-pixel pieces, with the given extra space.
    skins::FrameSkin Skin(const std::string& extraSpace) {
        const std::filesystem::path skinFolder = folder / "skin";
        km::test::WritePicture(skinFolder / "frame.bmp", 60, 60, 1);
        // All eight pieces are 20 x 20 and the picture is drawn at 20,20; only the extra space
        // differs between skins.
        folder.Write("skin/big.ini",
                     "[Info]\nver=1\ntitle=big\ndirection=0\n[Skin]\nfile=frame.bmp\nupleft=20 20\n"
                     "upmid=20 20\nupright=20 20\nctleft=20 20\nctright=20 20\nbtleft=20 20\nbtmid=20 20\n"
                     "btright=20 20\n[Make]\nstretch_mode=0\nextraspace=" + extraSpace + "\npic_drawpt=20 20\n");
        skins::FrameSkin skin;
        skins::ReadFrameSkin(skin, skinFolder / "big.ini", skinFolder, false);
        return skin;
    }
    std::filesystem::path Out() const { return folder / "out"; }
    km::test::TempFolder folder;
};

// Every header claims a size whose area is over the budget: 29999 x 13333 = 399,986,667 pixels and
// 20000 x 20000 = 400,000,000, while no side goes over 30000.
TEST_F(PixelLimitRun, SourceFilesClaimingTooMuchFailByName) {
    using namespace km::test;
    const std::string over = " is over the limit of 300 megapixels (30000 pixels a side): skipped\n";
    const struct { const char* name; Bytes bytes; std::string told; } cases[] = {
        {"progressive.jpg", ClaimJpegSize(EncodeNoiseJpeg(224, 224, true), 29999, 13333),
         "a picture of 29999 x 13333 pixels"},
        {"baseline.jpg", ClaimJpegSize(EncodeNoiseJpeg(60, 60, false), 29999, 13333), "a picture of 29999 x 13333 pixels"},
        {"claim.bmp", BmpClaiming(20000, 20000), "a picture of 20000 x 20000 pixels"},
        {"claim.png", PngClaiming(20000, 20000), "a picture of 20000 x 20000 pixels"},
        {"claim.tif", TiffClaiming(20000, 20000), "a picture of 20000 x 20000 pixels"},
        {"claim.gif", GifClaiming(20000, 20000), "a picture of 20000 x 20000 pixels"},
        {"claim.emf", EmfClaiming(20000, 20000), "a picture of 20000 x 20000 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Write(c.name, c.bytes);
        // The whole output must be this single line: no warning and no second report for the file.
        EXPECT_EQ(ConvertLimited(file, Out(), {}), "file over the limit: '" + file.string() + "': " + c.told + over);
    }
}

// The within-budget claim is 16000 x 16000 = 256,000,000 pixels, under 300 megapixels, so it
// passes the size check and still has to be refused as unreadable, not as over the limit.
TEST_F(PixelLimitRun, DamagedSourcesAreUnreadableNotConverted) {
    using namespace km::test;
    const struct { const char* name; Bytes bytes; } cases[] = {
        {"scan-cut.jpg", CutScanKeepingEndMarker(EncodeNoiseJpeg(300, 200, false), 1.0 / 3)},
        {"progressive-cut.jpg", CutScanKeepingEndMarker(EncodeNoiseJpeg(300, 200, true), 1.0 / 3)},
        {"within-budget-claim.jpg", ClaimJpegSize(EncodeNoiseJpeg(60, 60, false), 16000, 16000)},
        {"rle8-cut.bmp", Rle8Bmp(300, 200, 200 / 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Write(c.name, c.bytes);
        EXPECT_EQ(ConvertLimited(file, Out(), {}),
                  "file unreadable: '" + file.string() + "' cannot be read as a picture: skipped\n");
        // A refused file must also leave no result under its stem in the output folder.
        EXPECT_FALSE(std::filesystem::exists(Out() / (file.stem().string() + ".jpg")));
    }
}

TEST_F(PixelLimitRun, OptionsSkinsAndMarksAskingTooMuchAreRefused) {
    const auto photo = km::test::WritePicture(folder / "in/photo.jpg", 320, 240);
    const auto hugeMark = Write("mark.png", km::test::PngClaiming(20000, 20000));
    const std::string file = "'" + photo.string() + "': ";
    const std::string over = " is over the limit of 300 megapixels (30000 pixels a side)";
    // Starts from a skin definition read from disk, then sets both sides of each of the eight
    // pieces of frame 0 to INT_MAX.
    skins::FrameSkin everyPieceMax = Skin("40 40");
    for (skins::PieceSize* size : {&everyPieceMax.pieces[0].upLeft, &everyPieceMax.pieces[0].upMid,
                                   &everyPieceMax.pieces[0].upRight, &everyPieceMax.pieces[0].ctLeft,
                                   &everyPieceMax.pieces[0].ctRight, &everyPieceMax.pieces[0].btLeft,
                                   &everyPieceMax.pieces[0].btMid, &everyPieceMax.pieces[0].btRight})
        *size = {INT_MAX, INT_MAX};
    everyPieceMax.definitionPath.clear();  // as a catalogue record holds it: nothing to read back
    // A 320 x 240 photo at a resize length of 65535 is claimed as 65535 x 49151 (65535 * 240 / 320
    // = 49151.25, cut down to a whole pixel).
    const struct { const char* what; RunSetup setup; std::string told; } cases[] = {
        // The option tables refuse this first; the budget is the second line.
        {"resize length 65535", {[](ConversionOptions& o) { o.resizeLength = 65535; }, {}},
         "file over the limit: " + file + "a picture of 65535 x 49151 pixels" + over + ": skipped\n"},
        {"extra space 30000 from a skin definition",
         {[](ConversionOptions& o) { o.keepResizeValue = 0; }, Skin("30000 30000")},
         "file over the limit: " + file + "a picture of 30640 x 30480 pixels" + over + ": skipped\n"},
        // Pieces far beyond any bitmap shrink to the picture: converted within the budget.
        {"every piece INT_MAX in a catalogue record", {[](ConversionOptions& o) { o.keepResizeValue = 0; }, everyPieceMax},
         "file converted: \n"},
        {"a mark picture claiming 400 megapixels",
         {[&](ConversionOptions& o) {
              // Mark slot 0 is the one the warning calls "image mark 1"; the lambda holds hugeMark
              // by reference and runs inside the child while it is still alive.
              o.markEnabled[0] = 1;
              o.marks[0].SetSourceAnsi(hugeMark.string());
          }, {}},
         "warning: image mark 1: the picture '" + hugeMark.string() + "' of 20000 x 20000 pixels" + over +
             ": left out\nfile converted: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The photo itself is within budget, so every difference in output comes from the case's
        // options, skin or mark.
        EXPECT_EQ(ConvertLimited(photo, Out(), c.setup), c.told);
    }
}

}  // namespace
}  // namespace km::engine
