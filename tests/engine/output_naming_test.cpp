/*
 * Tests BuildOutputPath, which turns the options, the run's first file, one source, a zero-based
 * number, today's date and a shooting-date reader into a result path. The number is printed one
 * higher, so number 4 shows as 0005. Schemes 11 to 20 also consult the reader for the Exif date.
 * The folder mode chooses the destination folder, and the file type chooses the extension.
 * SchemeHasNumber is checked against the names actually built, and TodayLocalDate against the
 * calendar.
 */
#include "engine/output_naming.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace km::engine {
namespace {

constexpr LocalDate kToday{2024, 3, 7};
const std::filesystem::path kFirst = "/pics/first/A.jpg";
const std::filesystem::path kSource = "/pics/trip/IMG_1.JPG";

// A shooting-date reader that answers one fixed text and counts its calls.
struct FixedShootingDate {
    std::string dateTime;
    int calls = 0;
    ShootingDateReader Reader() {
        // The reader keeps a pointer to this struct, so the struct has to outlive every call made
        // through it. Each use here stays within one BuildOutputPath call.
        return [this](const std::filesystem::path&) {
            ++calls;
            return dateTime;
        };
    }
};

ConversionOptions Renaming(int scheme) {
    ConversionOptions o;
    o.renameFiles = 1;
    o.namingScheme = scheme;
    // The prefix is cleared so the names show only what the scheme builds. With the default prefix
    // the name starts with "work-", as in ExampleOfTheOutputPage.
    o.fileNamePrefix = "";
    return o;
}

// The file name (without folder) that a scheme gives for kSource and number 4 (n = 5).
std::string NameFor(int scheme, const std::string& shotDateTime) {
    FixedShootingDate date{shotDateTime};
    return BuildOutputPath(Renaming(scheme), kFirst, kSource, 4, kToday, date.Reader())
        .filename()
        .string();
}

TEST(BuildOutputPath, EachSchemeBuildsItsName) {
    // Without an Exif date, each shooting-date part is dropped along with its dash, while today's
    // date (schemes 3 to 6) stays. The Exif text "2023:11:05 14:08:09" is printed as "2023-11-05
    // 14-08-09".
    const std::string names[kNamingSchemeCount][2] = {
        // with the Exif date, without it
        {"0005.jpg", "0005.jpg"},
        {"005.jpg", "005.jpg"},
        {"05.jpg", "05.jpg"},
        {"20240307-0005.jpg", "20240307-0005.jpg"},
        {"20240307-005.jpg", "20240307-005.jpg"},
        {"20240307-05.jpg", "20240307-05.jpg"},
        {"20240307-IMG_1.jpg", "20240307-IMG_1.jpg"},
        {"IMG_1.jpg", "IMG_1.jpg"},
        {"IMG_1-0005.jpg", "IMG_1-0005.jpg"},
        {"IMG_1-005.jpg", "IMG_1-005.jpg"},
        {"IMG_1-05.jpg", "IMG_1-05.jpg"},
        {"IMG_1-2023-11-05.jpg", "IMG_1.jpg"},
        {"IMG_1-2023-11-05 14-08-09.jpg", "IMG_1.jpg"},
        {"2023-11-05-0005.jpg", "0005.jpg"},
        {"2023-11-05-005.jpg", "005.jpg"},
        {"2023-11-05-05.jpg", "05.jpg"},
        {"2023-11-05-IMG_1.jpg", "IMG_1.jpg"},
        {"2023-11-05 14-08-09-0005.jpg", "0005.jpg"},
        {"2023-11-05 14-08-09-005.jpg", "005.jpg"},
        {"2023-11-05 14-08-09-05.jpg", "05.jpg"},
        {"2023-11-05 14-08-09-IMG_1.jpg", "IMG_1.jpg"},
    };
    for (int scheme = 0; scheme < kNamingSchemeCount; ++scheme) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(NameFor(scheme, "2023:11:05 14:08:09"), names[scheme][0]);
        EXPECT_EQ(NameFor(scheme, ""), names[scheme][1]);
    }
}

TEST(BuildOutputPath, ShootingDateIsReadOnlyForTheDateSchemes) {
    // The range runs from -1 to 21, so the unknown schemes on either side must read nothing as
    // well.
    for (int scheme = -1; scheme <= kNamingSchemeCount; ++scheme) {
        SCOPED_TRACE(scheme);
        FixedShootingDate date{"2023:11:05 14:08:09"};
        BuildOutputPath(Renaming(scheme), kFirst, kSource, 0, kToday, date.Reader());
        EXPECT_EQ(date.calls, scheme >= 11 && scheme <= 20 ? 1 : 0);
    }
    FixedShootingDate date{"2023:11:05 14:08:09"};
    ConversionOptions o = Renaming(13);
    o.renameFiles = 0;
    // With renaming off, even a date scheme leaves the reader untouched.
    BuildOutputPath(o, kFirst, kSource, 0, kToday, date.Reader());
    EXPECT_EQ(date.calls, 0);
}

// Widths are minimums: 9999 plus one prints as 10000, not cut to four digits.
TEST(BuildOutputPath, NumbersGrowPastTheirWidth) {
    FixedShootingDate date;
    const struct {
        int scheme, number;
        std::string name;
    } cases[] = {
        {0, 0, "0001.jpg"}, {0, 9998, "9999.jpg"}, {0, 9999, "10000.jpg"},
        {1, 999, "1000.jpg"}, {2, 99, "100.jpg"}, {10, 123455, "IMG_1-123456.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildOutputPath(Renaming(c.scheme), kFirst, kSource, c.number, kToday,
                                  date.Reader())
                      .filename(),
                  c.name);
    }
}

TEST(BuildOutputPath, PrefixPostfixAndShootingDateLoseForbiddenCharacters) {
    ConversionOptions o = Renaming(11);
    // Each forbidden character in prefix and postfix becomes a space, one for one, and the result
    // lands under "output" in the first file's folder.
    o.fileNamePrefix = "a:b/c\\d*e?f\"g<h>i|j-";
    o.fileNamePostfix = "_x:y";
    FixedShootingDate date{"2023/11:05 1*:0?<\"|\\>"};
    EXPECT_EQ(BuildOutputPath(o, kFirst, kSource, 0, kToday, date.Reader()).string(),
              "/pics/first/output/a b c d e f g h i j-IMG_1-2023-11-05_x y.jpg");
    o.namingScheme = 12;
    // In the time, colons become dashes and other forbidden characters become spaces, one for one:
    // "1*:0?<\"|\\>" gives "1 -0      ". The date "2023/11:05" still prints as "2023-11-05".
    EXPECT_EQ(BuildOutputPath(o, kFirst, kSource, 0, kToday, date.Reader()).filename(),
              "a b c d e f g h i j-IMG_1-2023-11-05 1 -0      _x y.jpg");
}

TEST(BuildOutputPath, DateSchemeWithoutDateKeepsPrefixNumberAndPostfix) {
    ConversionOptions o = Renaming(13);
    o.fileNamePrefix = "work-";
    o.fileNamePostfix = "-end";
    FixedShootingDate noDate;
    // Without a date only the date part and its dash go, so the name is prefix, number and
    // postfix.
    EXPECT_EQ(BuildOutputPath(o, kFirst, kSource, 0, kToday, noDate.Reader()).filename(),
              "work-0001-end.jpg");
}

TEST(BuildOutputPath, UnknownSchemeGivesOnlyPrefixAndPostfix) {
    FixedShootingDate date;
    for (const int scheme : {-1, 21, 100}) {
        ConversionOptions o = Renaming(scheme);
        o.fileNamePrefix = "p";
        o.fileNamePostfix = "q";
        // A scheme outside 0 to 20 adds nothing between prefix and postfix.
        EXPECT_EQ(BuildOutputPath(o, kFirst, kSource, 0, kToday, date.Reader()).filename(),
                  "pq.jpg");
    }
}

TEST(BuildOutputPath, TodayIsPrintedWithTwoDigitMonthAndDay) {
    FixedShootingDate date;
    const struct {
        LocalDate today;
        std::string name;
    } cases[] = {
        {{2024, 12, 31}, "20241231-IMG_1.jpg"},
        {{987, 1, 2}, "9870102-IMG_1.jpg"},
        {{0, 0, 0}, "00000-IMG_1.jpg"},  // a clock that failed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildOutputPath(Renaming(6), kFirst, kSource, 0, c.today, date.Reader())
                      .filename(),
                  c.name);
    }
}

TEST(BuildOutputPath, WithoutRenamingTheSourceNameGetsTheNewExtension) {
    ConversionOptions o;  // renameFiles 0, fileType 0 (JPG), folder mode 0
    FixedShootingDate date;
    // Only the last extension is replaced, so "Flower.Shot.png" keeps its inner dot. The number 7
    // is unused because renaming is off.
    EXPECT_EQ(BuildOutputPath(o, "/pics/first/A.jpg", "/pics/first/Flower.Shot.png", 7, kToday,
                              date.Reader())
                  .string(),
              "/pics/first/output/Flower.Shot.jpg");
}

TEST(BuildOutputPath, ExtensionFollowsTheFileType) {
    FixedShootingDate date;
    const struct {
        int fileType;
        std::string name;
    } cases[] = {{0, "IMG_1.jpg"},  {1, "IMG_1.bmp"},  {2, "IMG_1.png"}, {3, "IMG_1.tif"},
                 {4, "IMG_1.webp"}, {5, "IMG_1.avif"}, {6, "IMG_1"},     {-1, "IMG_1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileType);
        ConversionOptions o;
        o.fileType = c.fileType;
        EXPECT_EQ(BuildOutputPath(o, kFirst, kSource, 0, kToday, date.Reader()).filename(),
                  c.name);
    }
}

TEST(BuildOutputPath, FolderModesPickTheDestination) {
    FixedShootingDate date;
    ConversionOptions base;
    base.firstFileFolderName = "first-out";
    base.eachFileFolderName = "each-out";
    base.outputPath = "/out";
    const struct {
        int folderMode, makeSubFolder;
        std::filesystem::path source;
        std::string result;  // compared as text: path equality takes "//" for "/"
    } cases[] = {
        {0, 1, kSource, "/pics/first/first-out/IMG_1.jpg"},
        {1, 1, kSource, "/pics/trip/each-out/IMG_1.jpg"},
        {2, 0, kSource, "/out/IMG_1.jpg"},
        {2, 1, kSource, "/out/trip/IMG_1.jpg"},
        {2, 1, "/IMG_1.JPG", "/out/IMG_1.jpg"},  // a source in the root adds no sub-folder
        {2, 1, "/a/b/c/IMG_1.JPG", "/out/c/IMG_1.jpg"},
        {2, 1, "trip/IMG_1.JPG", "/out/trip/IMG_1.jpg"},
        {2, 1, "IMG_1.JPG", "/out/IMG_1.jpg"},
        {7, 1, kSource, "/pics/first/first-out/IMG_1.jpg"},  // unknown mode: as mode 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        ConversionOptions o = base;
        o.folderMode = c.folderMode;
        o.makeSubFolder = c.makeSubFolder;
        // Mode 0 uses the first file's folder with firstFileFolderName, and mode 1 uses the
        // source's folder with eachFileFolderName. Mode 2 uses outputPath, plus the source's own
        // folder name when makeSubFolder is 1, such as "trip" from /a/b/trip or from a relative
        // "trip/".
        EXPECT_EQ(BuildOutputPath(o, kFirst, c.source, 0, kToday, date.Reader()).string(),
                  c.result);
    }
}

TEST(BuildOutputPath, ExampleOfTheOutputPage) {
    ConversionOptions o;
    o.folderMode = 2;
    o.outputPath = "/out";
    o.makeSubFolder = 1;
    o.renameFiles = 1;
    o.namingScheme = 8;
    FixedShootingDate date;
    // Prefix, source name and four-digit number, placed under outputPath's sub-folder named after
    // the source's folder.
    EXPECT_EQ(BuildOutputPath(o, "/pics/trip/IMG_1.JPG", "/pics/trip/IMG_1.JPG", 0, kToday,
                              date.Reader())
                  .string(),
              "/out/trip/work-IMG_1-0001.jpg");
}

TEST(BuildOutputPath, LongPathsAreBuiltWhole) {
    ConversionOptions o;
    o.folderMode = 2;
    o.makeSubFolder = 0;
    o.outputPath = "/" + std::string(300, 'd');
    FixedShootingDate date;
    // A 300-character folder goes into the path unshortened.
    EXPECT_EQ(BuildOutputPath(o, kFirst, kSource, 0, kToday, date.Reader()).string(),
              o.outputPath + "/IMG_1.jpg");
}

TEST(BuildOutputPath, DefaultReaderFindsNoDateInAMissingFile) {
    ConversionOptions o = Renaming(13);
    // With today and the reader left to their defaults, a file that cannot be read yields no date.
    // Scheme 13 then falls back to the number alone.
    EXPECT_EQ(BuildOutputPath(o, kFirst, "/no/such/folder/IMG_9.JPG", 0).filename(), "0001.jpg");
}

TEST(SchemeHasNumber, MatchesTheSchemesThatShowTheNumber) {
    // The schemes left out are 6, 7, 11, 12, 16 and 20, which use only dates and the source name.
    const std::set<int> withNumber = {0, 1, 2, 3, 4, 5, 8, 9, 10, 13, 14, 15, 17, 18, 19};
    for (int scheme = -1; scheme <= kNamingSchemeCount; ++scheme) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(SchemeHasNumber(scheme), withNumber.contains(scheme));
    }
}

TEST(SchemeHasNumber, AgreesWithTheNamesBuilt) {
    // A scheme has the number exactly when two numbers give two names.
    for (int scheme = 0; scheme < kNamingSchemeCount; ++scheme) {
        SCOPED_TRACE(scheme);
        FixedShootingDate date{"2023:11:05 14:08:09"};
        const auto a = BuildOutputPath(Renaming(scheme), kFirst, kSource, 0, kToday, date.Reader());
        const auto b = BuildOutputPath(Renaming(scheme), kFirst, kSource, 1, kToday, date.Reader());
        // Numbers 0 and 1 give different names only when the number is printed.
        EXPECT_EQ(SchemeHasNumber(scheme), a != b);
    }
}

TEST(TodayLocalDate, IsAPlausibleCalendarDate) {
    const LocalDate today = TodayLocalDate();
    // The result follows the system clock, so only bounds that any current date meets are checked.
    EXPECT_GE(today.year, 2024);
    EXPECT_GE(today.month, 1);
    EXPECT_LE(today.month, 12);
    EXPECT_GE(today.day, 1);
    EXPECT_LE(today.day, 31);
}

}  // namespace
}  // namespace km::engine
