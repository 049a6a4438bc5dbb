/*
 * Exercises the skin catalogue end to end on a temporary skin folder: the fixture writes
 * definition files and red bitmaps, then tests rebuild, scan, load, hide or cancel, and check the
 * catalogue file's bytes. A catalogue stays current only while its header matches the folder,
 * which means a file count, date and time sums over the listed .ini files, and record and unusable
 * counts. Several tests change the folder or the bytes and expect a load to fail. Pure helpers for
 * checksums, title order, properties text and thumbnail paths are checked on fixed values. File
 * times are set through LocalTime, so the expected sums do not depend on the clock.
 */
#include "support/test_paths.h"
#include "skins/skin_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/graphics/image_encode.h"
#include "skins/skin_catalogue_file.h"
#include "support/temp_folder.h"
#include "support/watched_fifo.h"

namespace km::skins {
namespace {

using platform::UiLanguage;
namespace fs = std::filesystem;

// A last-write time given in local time, as the checksums read it.
fs::file_time_type LocalTime(int year, int month, int day, int hour, int minute, int second) {
    // Fields not set here stay zero, and mktime reads the struct as local time.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 leaves the daylight-saving decision to mktime, so the given wall-clock time is kept
    // rather than shifted by an hour.
    local.tm_isdst = -1;
    const auto system = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // file_clock::from_sys turns the system-clock instant into the clock that last_write_time
    // uses.
    return std::chrono::file_clock::from_sys(system);
}

// One skin for WriteSkin to write. The defaults give a usable opaque skin with 10-pixel pieces and
// a 30-pixel bitmap.
struct SkinSpec {
    std::string name;   // definition file name without ".ini"
    std::string title;
    bool withBitmap = true;
    // Written as the ini's type= value. "transparent" yields FrameType::Transparent, as the
    // rebuild test checks for apple.
    const char* type = "";
    int piece = 10;  // every piece piece x piece; the bitmap is three pieces square
};

// Skins made for the test: a red bitmap cut into square pieces.
// Public members, so that the table of folder changes can reach them.
class SkinFolderTest : public ::testing::Test {
public:
    // The empty last element leaves a trailing separator, the same form SkinFolder() returns in
    // the folder test.
    fs::path Folder() const { return temp_.Path() / "skin" / ""; }
    fs::path Database() const { return Folder() / kCatalogueFileName; }

    // Writes name.ini with all eight border pieces set to piece x piece. When withBitmap is set,
    // it also writes name.bmp with a side of piece*3; without the bitmap the skin counts as
    // unusable. Example: piece 50 gives keys "50 50" and a 150-pixel bitmap.
    fs::path WriteSkin(const SkinSpec& spec) {
        std::string ini = "[Info]\nver=1.5\ntitle=" + spec.title + "\ndirection=0\ntype=" +
                          spec.type + "\n[Skin]\nfile=" + spec.name + ".bmp\n";
        for (const char* key : {"upleft", "upmid", "upright", "ctleft", "ctright", "btleft",
                                "btmid", "btright"})
            ini += std::string(key) + "=" + std::to_string(spec.piece) + " " +
                   std::to_string(spec.piece) + "\n";
        ini += "[Make]\nstretch_mode=0\nextraspace=20 20\npic_drawpt=10 10\n";
        // The skin/ prefix puts the file inside Folder(), which is temp_.Path() / "skin".
        const fs::path definition = temp_.Write("skin/" + spec.name + ".ini", ini);
        if (spec.withBitmap) WriteBitmap(spec.name, spec.piece * 3);
        return definition;
    }

    // A solid bitmap with three bytes per pixel and no row padding in the view. Only the third
    // byte of each pixel is set, which the thumbnail test reads back at index 2 as red.
    void WriteBitmap(const std::string& name, int side = 30) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 3, 0);
        for (std::size_t i = 0; i < pixels.size(); i += 3) pixels[i + 2] = 0xC0;  // red
        const platform::RasterView view{pixels.data(), side, side, side * 3};
        // ASSERT_TRUE in a void helper only returns from the helper; callers carry on unless they
        // check for a fatal failure.
        ASSERT_TRUE(platform::EncodeBmp(Folder() / (name + ".bmp"), view));
    }

    // Three usable skins and one whose bitmap is missing.
    void WriteUsualFolder() {
        // The titles are chosen to exercise the order: one bracketed title, mixed case, and
        // "zebra" under the file name gold, so that file order and title order differ.
        WriteSkin({"gold", "zebra"});
        WriteSkin({"basic", "[Basic] A"});
        WriteSkin({"apple", "Apple", true, "transparent"});
        // No bitmap: the rebuild counts this skin but leaves it out of the catalogue's skins.
        WriteSkin({"broken", "Broken", false});
    }

    // Rebuilds in English with an empty encoder and no callbacks, unless a test passes its own.
    RebuildResult Rebuild(const ThumbnailEncoder& encoder = {}, RebuildCallbacks callbacks = {}) {
        return RebuildSkinCatalogue(Folder(), UiLanguage::English, encoder, callbacks);
    }

    // Reads the catalogue file whole. A missing file gives an empty vector, because the stream
    // fails at once and the iterators start at end.
    std::vector<std::uint8_t> DatabaseBytes() const {
        std::ifstream in(Database(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Overwrites the catalogue file with exactly these bytes, so tests can plant cut or altered
    // copies.
    void WriteDatabase(const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(Database(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<std::string> Titles(const SkinCatalogue& catalogue) {
        std::vector<std::string> titles;
        for (const FrameSkin& skin : catalogue.skins) titles.push_back(skin.title);
        return titles;
    }

    km::test::TempFolder temp_;
};

TEST(FolderChecksums, TermsComeFromTheLocalLastWriteTime) {
    km::test::TempFolder temp;
    const fs::path file = temp.Write("a.ini", "x");
    // Expected terms: date = day + month*31 + (year mod 100)*400 and time = second + minute*60 +
    // hour*3600. For example, 2023-07-15 13:45:30 gives 15 + 217 + 9200 = 9432 and 30 + 2700 +
    // 46800 = 49530. The 1999 and 2000 cases show that only the last two year digits count.
    const struct {
        int year, month, day, hour, minute, second;
        std::uint32_t date, time;
    } cases[] = {
        {2023, 7, 15, 13, 45, 30, 15 + 23 * 400 + 7 * 31, 30 + 45 * 60 + 13 * 3600},
        {2000, 1, 1, 0, 0, 0, 1 + 0 + 31, 0},
        {1999, 12, 31, 23, 59, 59, 31 + 99 * 400 + 12 * 31, 59 + 59 * 60 + 23 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        // Each case sets the file's time, then reads the terms straight back from the file.
        fs::last_write_time(file, LocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second));
        const DefinitionFile terms = DescribeDefinitionFile(file);
        EXPECT_EQ(terms.dateValue, c.date);
        EXPECT_EQ(terms.timeValue, c.time);
    }
    // dateSum is 5 + 0xFFFFFFFF, which wraps to 4, and timeSum is 7 + 1 = 8. The same path listed
    // twice is added twice.
    const FolderChecksums sums = ComputeFolderChecksums({{file, 5, 7}, {file, 0xFFFFFFFF, 1}});
    EXPECT_EQ(sums, (FolderChecksums{3, 4, 8}));  // the sums wrap at 32 bits
}

TEST(FolderChecksums, OnlyIniFilesCountAndFoldersDoNot) {
    km::test::TempFolder temp;
    // Only names ending in .ini, in any case, count. .in_ (the hidden form), .ini.bak and .txt do
    // not, and neither does a folder named folder.ini.
    for (const char* name : {"b.ini", "A.INI", "c.Ini", "hidden.in_", "d.ini.bak", "e.txt"})
        temp.Write(name, "x");
    fs::create_directory(temp / "folder.ini");
    std::vector<std::string> names;
    for (const DefinitionFile& file : ListDefinitionFiles(temp.Path()))
        names.push_back(file.path.filename().string());
    // The listing comes back ordered: A.INI, then b.ini, then c.Ini.
    EXPECT_EQ(names, (std::vector<std::string>{"A.INI", "b.ini", "c.Ini"}));
}

TEST(SkinTitles, BracketsFirstThenWithoutRegardToCase) {
    std::vector<FrameSkin> skins(4);
    skins[0].title = "No Frame";
    skins[1].title = "[Basic] A";
    skins[2].title = "zebra";
    skins[3].title = "Apple";
    // Only the elements after the first are reversed, giving No Frame, Apple, zebra, [Basic] A.
    // The sort must leave element 0 in place, since by the bracket rule [Basic] A would otherwise
    // come before No Frame.
    std::reverse(skins.begin() + 1, skins.end());
    SortSkinsByTitle(skins);
    std::vector<std::string> titles;
    for (const FrameSkin& skin : skins) titles.push_back(skin.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"No Frame", "[Basic] A", "Apple", "zebra"}));

    // A leading bracket beats any letter. Case alone does not put "Apple" before "apple". A proper
    // prefix and the empty string come first.
    const struct {
        const char* a;
        const char* b;
        bool before;
    } cases[] = {{"[z", "a", true},     {"a", "[z", false},  {"apple", "Banana", true},
                 {"BANANA", "apple", false}, {"Apple", "apple", false}, {"[a", "[B", true},
                 {"abc", "abcd", true}, {"", "a", true}};
    for (const auto& c : cases)
        EXPECT_EQ(TitleSortsBefore(c.a, c.b), c.before) << c.a << " " << c.b;
}

// A run that must write nothing reads the same catalogue a rebuild makes, and leaves the folder
// as it was: no catalogue file, no thumbnail folder.
TEST_F(SkinFolderTest, AScanFindsWhatARebuildFindsAndWritesNothing) {
    WriteUsualFolder();
    // Lists every path under the folder before and after the scan. Comparing the two lists in
    // iteration order relies on an unchanged folder being listed the same way twice.
    std::vector<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(Folder())) before.push_back(entry.path());
    const SkinCatalogue scanned = ScanSkinCatalogue(Folder(), UiLanguage::English);
    std::vector<fs::path> after;
    for (const auto& entry : fs::recursive_directory_iterator(Folder())) after.push_back(entry.path());
    EXPECT_EQ(after, before);
    // loaded is set even though nothing was written.
    EXPECT_TRUE(scanned.loaded);
    // The rebuild runs after the scan, so the scan could not have read a catalogue file.
    const RebuildResult rebuilt = Rebuild();
    EXPECT_EQ(Titles(scanned), Titles(rebuilt.catalogue));
    ASSERT_EQ(scanned.skins.size(), 4u);  // "No Frame" and the three usable skins
    // Records match one for one, by definition path as well as by title.
    for (std::size_t i = 0; i < scanned.skins.size(); ++i)
        EXPECT_EQ(scanned.skins[i].definitionPath, rebuilt.catalogue.skins[i].definitionPath);
}

TEST_F(SkinFolderTest, RebuildWritesWhatLoadReadsBack) {
    WriteUsualFolder();
    std::vector<int> progress;
    // The progress callback records every value it receives; the cancel callback is left empty.
    const RebuildResult rebuilt = Rebuild({}, {[&](int p) { progress.push_back(p); }, {}});
    ASSERT_EQ(rebuilt.status, RebuildStatus::Written);
    EXPECT_TRUE(rebuilt.catalogue.loaded);
    EXPECT_EQ(Titles(rebuilt.catalogue),
              (std::vector<std::string>{"No Frame", "[Basic] A", "Apple", "zebra"}));
    // After sorting, index 2 is Apple, the skin written with type transparent.
    EXPECT_EQ(rebuilt.catalogue.skins[2].type, FrameType::Transparent);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Three usable skins of five counted files: 2/5, 3/5 and 4/5 of 90.
    EXPECT_EQ(progress, (std::vector<int>{0, 36, 54, 72, 93, 96, 100}));

    // The stored sums must equal those of the current .ini listing.
    const FolderChecksums sums = ComputeFolderChecksums(ListDefinitionFiles(Folder()));
    const auto header = DecodeCatalogueHeader(DatabaseBytes());
    ASSERT_TRUE(header);
    // Header fields: 5 counted files, the two sums, 4 records (No Frame and three usable skins)
    // and 1 unusable skin. Records plus unusable equals the file count.
    EXPECT_EQ(*header, (CatalogueHeader{5, sums.dateSum, sums.timeSum, 4, 1}));

    const auto loaded = LoadSkinCatalogue(Folder(), UiLanguage::English);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->loaded);
    EXPECT_EQ(loaded->skins, rebuilt.catalogue.skins);
    // Language is applied at load time: the same file gives the first record a Korean title.
    const auto korean = LoadSkinCatalogue(Folder(), UiLanguage::Korean);
    ASSERT_TRUE(korean);
    EXPECT_EQ(korean->skins[0].title, "테두리 없음");
    // In Korean the box lists titles. In English, as the next check shows, it lists each skin's
    // file stem after No Frame, in catalogue order.
    EXPECT_EQ(SkinBoxItems(*korean, UiLanguage::Korean),
              (std::vector<std::string>{"테두리 없음", "[Basic] A", "Apple", "zebra"}));
    EXPECT_EQ(SkinBoxItems(*loaded, UiLanguage::English),
              (std::vector<std::string>{"No Frame", "basic", "apple", "gold"}));
}

TEST_F(SkinFolderTest, FolderChangesMakeTheCatalogueStale) {
    // Each case starts from a freshly rebuilt folder with fixed file times and applies one change.
    // A load should succeed only for the first two cases, because a .in_ file is not listed.
    // Adding, touching or removing a .ini, giving the broken skin its bitmap, or deleting the
    // catalogue all make it stale.
    const struct {
        const char* what;
        void (*change)(SkinFolderTest&);
    } cases[] = {
        {"nothing changed", [](SkinFolderTest&) {}},
        {"hidden file added", [](SkinFolderTest& t) { t.temp_.Write("skin/new.in_", "x"); }},
        {"new usable skin", [](SkinFolderTest& t) { t.WriteSkin({"new", "New"}); }},
        {"new unusable skin", [](SkinFolderTest& t) { t.WriteSkin({"new", "New", false}); }},
        {"skin touched", [](SkinFolderTest& t) {
             // This time differs from the fixed one set on every file, so gold.ini's terms change.
             fs::last_write_time(t.Folder() / "gold.ini", LocalTime(2020, 1, 2, 3, 4, 5));
         }},
        {"skin removed", [](SkinFolderTest& t) { fs::remove(t.Folder() / "gold.ini"); }},
        {"unusable skin got its bitmap", [](SkinFolderTest& t) { t.WriteBitmap("broken"); }},
        {"catalogue deleted", [](SkinFolderTest& t) { fs::remove(t.Database()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all also clears the catalogue and bitmaps left by the previous case.
        fs::remove_all(Folder());
        WriteUsualFolder();
        // Fixed times keep the sums apart from when the test runs.
        for (const DefinitionFile& file : ListDefinitionFiles(Folder()))
            fs::last_write_time(file.path, LocalTime(2021, 5, 6, 7, 8, 9));
        ASSERT_EQ(Rebuild().status, RebuildStatus::Written);
        c.change(*this);
        const bool unchanged = std::string_view(c.what) == "nothing changed" ||
                               std::string_view(c.what) == "hidden file added";
        EXPECT_EQ(LoadSkinCatalogue(Folder(), UiLanguage::English).has_value(), unchanged);
    }
}

TEST_F(SkinFolderTest, HidingGoldRenamesItAndKeepsTheCatalogueCurrent) {
    WriteUsualFolder();
    // Gives gold.ini fixed terms. The later load passes only if hiding takes exactly these out of
    // the stored sums.
    fs::last_write_time(Folder() / "gold.ini", LocalTime(2019, 11, 12, 20, 30, 40));
    SkinCatalogue catalogue = Rebuild().catalogue;
    const std::vector<std::uint8_t> before = DatabaseBytes();

    // Index 0 is No Frame and index 4 lies past the last record. Both are refused, and the
    // catalogue file stays the same byte for byte.
    EXPECT_EQ(HideSelectedSkin(catalogue, 0, Folder()), HideResult::NoFrameSelected);
    EXPECT_EQ(HideSelectedSkin(catalogue, 4, Folder()), HideResult::NoFrameSelected);
    EXPECT_EQ(DatabaseBytes(), before);

    // The lookup matches GOLD.INI to gold.ini, so path case is ignored. Index 3 is zebra's place
    // after sorting.
    const int gold = FindSkinIndex(catalogue, Folder() / "GOLD.INI");
    ASSERT_EQ(gold, 3);
    ASSERT_EQ(HideSelectedSkin(catalogue, gold, Folder()), HideResult::Hidden);
    EXPECT_FALSE(fs::exists(Folder() / "gold.ini"));
    EXPECT_TRUE(fs::exists(Folder() / "gold.in_"));
    EXPECT_EQ(Titles(catalogue), (std::vector<std::string>{"No Frame", "[Basic] A", "Apple"}));
    // A path with no record gives 0, the No Frame index.
    EXPECT_EQ(FindSkinIndex(catalogue, Folder() / "gold.ini"), 0);

    // The header is updated in place: one file fewer, one record fewer, and the unusable count
    // unchanged.
    const auto header = DecodeCatalogueHeader(DatabaseBytes());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->fileCount, 4u);
    EXPECT_EQ(header->recordCount, 3u);
    EXPECT_EQ(header->unusableCount, 1u);
    const auto loaded = LoadSkinCatalogue(Folder(), UiLanguage::English);
    ASSERT_TRUE(loaded) << "hiding must not force a rebuild";
    EXPECT_EQ(loaded->skins, catalogue.skins);

    // A second "gold" hidden later keeps the first hidden copy.
    WriteSkin({"gold", "gold again"});
    // A new gold.ini is written and rebuilt. Hiding it would rename it onto the existing gold.in_,
    // so the rename fails and the file stays.
    SkinCatalogue again = Rebuild().catalogue;
    EXPECT_EQ(HideSelectedSkin(again, FindSkinIndex(again, Folder() / "gold.ini"), Folder()),
              HideResult::RenameFailed);
    EXPECT_TRUE(fs::exists(Folder() / "gold.ini"));
}

TEST_F(SkinFolderTest, CancelDeletesTheCatalogueFile) {
    WriteUsualFolder();
    ASSERT_EQ(Rebuild().status, RebuildStatus::Written);
    ASSERT_TRUE(fs::exists(Database()));
    int polls = 0;
    // Cancel is polled as files are processed and answers yes on its second call.
    const RebuildResult result = Rebuild({}, {{}, [&] { return ++polls == 2; }});
    EXPECT_EQ(result.status, RebuildStatus::Cancelled);
    EXPECT_EQ(polls, 2);  // stopped right after the second file
    EXPECT_FALSE(result.catalogue.loaded);
    // Cancelling removes even the catalogue the earlier rebuild wrote, so the next load finds it
    // stale.
    EXPECT_FALSE(fs::exists(Database()));
}

TEST_F(SkinFolderTest, AFifoInTheCataloguesPlaceIsStaleWithoutBeingOpened) {
    WriteSkin({"gold", "Gold"});
    // WatchedFifo puts a named pipe where the catalogue file goes and records whether it was
    // opened for reading. Opening it with no writer would block, so the load must reject it
    // without opening it.
    const km::test::WatchedFifo fifo(Database());
    ASSERT_TRUE(fifo.Made());
    EXPECT_FALSE(LoadSkinCatalogue(Folder(), UiLanguage::English));
    EXPECT_FALSE(fifo.WasOpenedForReading());
}

TEST_F(SkinFolderTest, DamagedCataloguesAreStale) {
    WriteSkin({"gold", "Gold"});
    WriteSkin({"broken", "Broken", false});
    ASSERT_EQ(Rebuild().status, RebuildStatus::Written);
    const std::vector<std::uint8_t> valid = DatabaseBytes();
    // Two .ini files give two records (No Frame and gold). The file is a 20-byte header, then a
    // 520-byte part, then 3868 bytes per record.
    ASSERT_EQ(valid.size(), 20u + 520u + 2u * 3868u);
    const FolderChecksums sums = ComputeFolderChecksums(ListDefinitionFiles(Folder()));
    const std::string validText(valid.begin(), valid.end());
    // Every proper prefix, down to the empty one, must be rejected, so no shortened read can pass
    // as a smaller catalogue.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        std::istringstream cut(validText.substr(0, length));
        ASSERT_FALSE(ReadSkinCatalogue(cut, Folder(), sums, UiLanguage::English)) << length;
    }
    std::istringstream whole(validText);
    EXPECT_TRUE(ReadSkinCatalogue(whole, Folder(), sums, UiLanguage::English));
    // The same through the file, at the lengths where each part ends.
    for (const std::size_t length : {0, 19, 20, 539, 540, 4407, 4408, 8275}) {
        // These lengths sit one byte short of, and exactly at, the ends of the header (20), the
        // 520-byte part (540) and the first record (4408), plus one byte short of the whole 8276.
        WriteDatabase({valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)});
        EXPECT_FALSE(LoadSkinCatalogue(Folder(), UiLanguage::English)) << "length " << length;
    }
    // Rewrites recordCount at byte 12 and unusableCount at byte 16, low byte first.
    const auto withCounts = [&](std::uint32_t records, std::uint32_t unusable) {
        std::vector<std::uint8_t> bytes = valid;
        for (int i = 0; i < 4; ++i) {
            bytes[12 + i] = static_cast<std::uint8_t>(records >> (8 * i));
            bytes[16 + i] = static_cast<std::uint8_t>(unusable >> (8 * i));
        }
        return bytes;
    };
    // Only the control pair (2, 1) matches: records 2 and unusable 1 add up to the file count of
    // 3. (0, 3) and (3, 0) have that sum but the wrong split. 0xFFFFFFFF + 4 wraps to 3 and must
    // still fail, so the check cannot be a plain 32-bit sum.
    const struct {
        std::uint32_t records, unusable;
    } counts[] = {{0x7fffffff, 1}, {2, 0x7fffffff}, {0x7fffffff, 0x7fffffff}, {0, 3}, {3, 0},
                  {0xFFFFFFFF, 4}};  // the last sums to 3 in 32 bits
    for (const auto& c : counts) {
        WriteDatabase(withCounts(c.records, c.unusable));
        EXPECT_FALSE(LoadSkinCatalogue(Folder(), UiLanguage::English))
            << c.records << " " << c.unusable;
    }
    WriteDatabase(withCounts(2, 1));
    EXPECT_TRUE(LoadSkinCatalogue(Folder(), UiLanguage::English)) << "the control case loads";
}

TEST_F(SkinFolderTest, EmptyFolderNeedsOnlyNoFrame) {
    fs::create_directories(Folder());
    const RebuildResult rebuilt = Rebuild();
    ASSERT_EQ(rebuilt.status, RebuildStatus::Written);
    EXPECT_EQ(Titles(rebuilt.catalogue), std::vector<std::string>{"No Frame"});
    ASSERT_TRUE(LoadSkinCatalogue(Folder(), UiLanguage::English));
    // Without definition files the sums are not compared, but the counts still are.
    std::vector<std::uint8_t> bytes = DatabaseBytes();
    // Sets recordCount to 0x7FFFFFFF, low byte first, so the load fails on the counts alone.
    bytes[12] = 0xFF, bytes[13] = 0xFF, bytes[14] = 0xFF, bytes[15] = 0x7F;
    WriteDatabase(bytes);
    EXPECT_FALSE(LoadSkinCatalogue(Folder(), UiLanguage::English));
    // The warning names the folder path.
    EXPECT_NE(NoSkinFilesWarning(Folder()).find(Folder().string()), std::string::npos);
    // Its FAQ link is on the project's own address, like every other link of the program.
    EXPECT_NE(NoSkinFilesWarning(Folder()).find("https://kelvamiron.example/"), std::string::npos);
}

TEST(ShippedSkinCatalogue, EverySkinGoesInAndLoadsBack) {
    km::test::TempFolder temp;
    const fs::path folder = temp.Path() / "skin" / "";
    // The skin resources from the source tree are copied whole into skin/.
    fs::copy(fs::path(KM_SOURCE_DIR) / "resources" / "skin", folder);
    int thumbnails = 0;
    // This encoder writes nothing: it counts the pictures that arrive as 120 by 120 squares and
    // reports success.
    const ThumbnailEncoder count = [&](imaging::PhotoBuffer& picture, const fs::path&, int) {
        thumbnails += picture.Width() == 120 && picture.Height() == 120;
        return true;
    };
    const RebuildResult rebuilt = RebuildSkinCatalogue(folder, UiLanguage::Korean, count, {});
    ASSERT_EQ(rebuilt.status, RebuildStatus::Written);
    const std::size_t definitions = ListDefinitionFiles(folder).size();
    ASSERT_GT(definitions, 0u);
    // One record per .ini plus No Frame, so none of the shipped skins may be unusable.
    EXPECT_EQ(rebuilt.catalogue.skins.size(), definitions + 1) << "every shipped skin is usable";
    EXPECT_EQ(thumbnails, static_cast<int>(definitions));
    const auto loaded = LoadSkinCatalogue(folder, UiLanguage::Korean);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->skins, rebuilt.catalogue.skins);
}

TEST(SkinProperties, TextsNameTheKindTransparencyAndFiles) {
    FrameSkin none;
    none.title = "No Frame";
    FrameSkin twoWay;
    twoWay.title = "Gold";
    // In the expected texts, direction 1 reads as Exclusive Dir and direction 0 as Common Dir.
    twoWay.direction = 1;
    twoWay.type = FrameType::TransparentFit;
    twoWay.definitionPath = "/s/gold.ini";
    twoWay.pieces[0].bitmapPath = "/s/h.bmp";
    twoWay.pieces[1].bitmapPath = "/s/v.bmp";
    // oneWay copies twoWay, paths and all, then changes only direction and type.
    FrameSkin oneWay = twoWay;
    oneWay.direction = 0;
    oneWay.type = FrameType::Opaque;
    // Lines are joined with \r\n. The file list starts with the definition, then the piece
    // bitmaps, and No Frame shows None. The one-way case lists only the first piece's bitmap.
    const struct {
        const FrameSkin* skin;
        UiLanguage language;
        const char* details;
    } cases[] = {
        {&none, UiLanguage::English,
         "Type : Common Dir\r\nTransparent Frame : No\r\nIncluded Files : None"},
        {&twoWay, UiLanguage::English,
         "Type : Exclusive Dir\r\nTransparent Frame : Yes\r\nIncluded Files : "
         "\r\n/s/gold.ini\r\n/s/h.bmp\r\n/s/v.bmp"},
        {&oneWay, UiLanguage::Korean,
         "형       식 : 가로세로 공용\r\n투명 액자 : No\r\n구성 파일 : "
         "\r\n/s/gold.ini\r\n/s/h.bmp\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(SkinPropertiesDetails(*c.skin, c.language), c.details);
    // The title line pairs a fixed label with the skin's title.
    EXPECT_EQ(SkinPropertiesTitle(twoWay, UiLanguage::English), "Frame Title : Gold");
    EXPECT_EQ(SkinPropertiesTitle(twoWay, UiLanguage::Korean), "액자 이름 : Gold");
}

TEST_F(SkinFolderTest, ThumbnailsAreFramedJpegSquaresOnTheSkinsBackground) {
    WriteUsualFolder();
    WriteSkin({"wide", "Wide", true, "", 50});  // 150 pixels of pieces: must shrink into 120
    struct Saved {
        fs::path path;
        int quality;
        imaging::PhotoBuffer picture;
        bool oldFileGone;
    };
    // Each call is stored together with whether its path was already absent, so the test can see
    // that a stale thumbnail is deleted before encoding.
    std::vector<Saved> saved;
    const ThumbnailEncoder encoder = [&](imaging::PhotoBuffer& picture, const fs::path& path,
                                         int quality) {
        saved.push_back({path, quality, picture, !fs::exists(path)});
        // Leaves a file at the path after the call.
        std::ofstream(path) << "jpeg";
        return true;
    };
    // A leftover thumbnail for apple, which the rebuild must remove before writing a new one.
    temp_.Write("skin/thumbnail/apple.jpg", "old");
    const RebuildResult rebuilt = Rebuild(encoder);
    ASSERT_EQ(rebuilt.status, RebuildStatus::Written);
    ASSERT_EQ(saved.size(), 4u);  // none for the unusable skin
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.path.string());
        EXPECT_EQ(s.path.parent_path(), Folder() / "thumbnail");
        EXPECT_EQ(s.quality, 90);
        EXPECT_TRUE(s.oldFileGone);
        ASSERT_EQ(s.picture.Width(), 120);
        ASSERT_EQ(s.picture.Height(), 120);
        // Corners show the red frame; the centre, inside the frame, the background.
        for (const int row : {0, 119}) {
            for (const int x : {0, 119}) {
                // Pixels are read as three bytes with red at index 2, the same order the bitmap
                // was written in.
                const std::uint8_t* corner = s.picture.RowData(row) + x * 3;
                EXPECT_EQ(corner[0], 0);
                EXPECT_NEAR(corner[2], 0xC0, 1);  // shrunk corners: resampling truncates
            }
        }
        const std::uint8_t* centre = s.picture.RowData(60) + 60 * 3;
        const bool transparent = s.path.filename() == "apple.jpg";
        // Inside the frame, the background is white for opaque skins and a fixed tint for the
        // transparent apple skin.
        EXPECT_EQ(centre[0], transparent ? 0xFC : 0xFF);
        EXPECT_EQ(centre[1], transparent ? 0xD5 : 0xFF);
        EXPECT_EQ(centre[2], transparent ? 0xC6 : 0xFF);
    }
    // Shrinking the pieces into the square did not stay in the record.
    FrameSkin fromFile;
    // Re-reads wide.ini straight from its file for comparison.
    ReadFrameSkin(fromFile, Folder() / "wide.ini", Folder(), false);
    const int wide = FindSkinIndex(rebuilt.catalogue, Folder() / "wide.ini");
    ASSERT_GT(wide, 0);
    // Equal records show that shrinking 150 pixels to 120 for the thumbnail happened on a copy;
    // upLeft stays 50 by 50.
    EXPECT_EQ(rebuilt.catalogue.skins[wide], fromFile);
    EXPECT_EQ(fromFile.pieces[0].upLeft, (PieceSize{50, 50}));
    // Thumbnails go in a thumbnail subfolder beside the definition, named after its stem with
    // .jpg.
    EXPECT_EQ(ThumbnailPath("/s/skin/gold.ini"), fs::path("/s/skin/thumbnail/gold.jpg"));
}

}  // namespace
}  // namespace km::skins
