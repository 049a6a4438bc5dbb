#include "engine/html_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

namespace km::engine {
namespace {

using km::testing::TempFolder;

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// UTF-16LE of ASCII text, built by hand so the check does not lean on our converter.
std::string AsciiToUtf16Le(const std::string& ascii) {
    std::string bytes;
    for (const char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

ConversionOptions PageIn(const std::filesystem::path& folder) {
    ConversionOptions o;
    o.generateHtml = 1;
    o.folderMode = 2;
    o.outputPath = folder.string();
    return o;
}

TEST(HtmlPage, OneConvertedFileGivesTheseBytes) {
    const TempFolder temp;
    HtmlPage page;
    ASSERT_TRUE(page.Open(PageIn(temp.Path()), "/pics/IMG_1.JPG"));
    page.AddLine(1, temp.Path() / "work-IMG_1-0001.jpg");
    page.Close(1);

    const std::string expected =
        "\xFF\xFE" + AsciiToUtf16Le("<html>\r\n<head>\r\n<title>kelvaMIRON</title>\r\n"
                                    "</head>\r\n<body bgcolor='white'>\r\n"
                                    "<font size=2><center>\r\n\r\n\r\n"
                                    "#1<br><br><img src=\"http://work-IMG_1-0001.jpg\">"
                                    "<br><br><br>\r\n"
                                    "\r\n\r\n</center></font>\r\n</body>\r\n</html>");
    EXPECT_EQ(ReadBytes(temp.Path() / "kelvaMIRON.html"), expected);
}

TEST(HtmlPage, KoreanNamesAreWrittenAsUtf16LittleEndian) {
    const TempFolder temp;
    HtmlPage page;
    ASSERT_TRUE(page.Open(PageIn(temp.Path()), "/pics/a.jpg"));
    page.AddLine(12, temp.Path() / "\xEC\x82\xAC\xEC\xA7\x84.jpg");  // 사진 = U+C0AC U+C9C4
    page.Close(1);
    const std::string line = AsciiToUtf16Le("#12<br><br><img src=\"http://") + "\xAC\xC0\xC4\xC9" +
                             AsciiToUtf16Le(".jpg\"><br><br><br>\r\n");
    EXPECT_NE(ReadBytes(temp.Path() / "kelvaMIRON.html").find(line), std::string::npos);
}

TEST(HtmlPageLine, OneTrailingSlashOfTheUrlIsReplaced) {
    const struct {
        std::string url, source;
    } cases[] = {
        {"http://", "http://IMG.jpg"},
        {"http://host/pics", "http://host/pics/IMG.jpg"},
        {"http://host/pics/", "http://host/pics/IMG.jpg"},
        {"http://host/pics//", "http://host/pics//IMG.jpg"},
        {"/", "/IMG.jpg"},
        {"", "IMG.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HtmlPageLine(c.url, 3, "/out/IMG.jpg"),
                  "#3<br><br><img src=\"" + c.source + "\"><br><br><br>\r\n");
    }
}

TEST(HtmlPageLine, NamesAreNotEscaped) {
    EXPECT_EQ(HtmlPageLine("u", 1, "/out/a&b <c>\".jpg"),
              "#1<br><br><img src=\"u/a&b <c>\".jpg\"><br><br><br>\r\n");
}

TEST(HtmlPagePath, FollowsTheFirstFileAndTheFolderMode) {
    ConversionOptions o;
    o.firstFileFolderName = "first-out";
    o.eachFileFolderName = "each-out";
    o.outputPath = "/srv/www";
    o.makeSubFolder = 1;  // never applies to the page
    const struct {
        int folderMode;
        std::string page;
    } cases[] = {
        {0, "/pics/trip/first-out/kelvaMIRON.html"},
        {1, "/pics/trip/each-out/kelvaMIRON.html"},
        {2, "/srv/www/kelvaMIRON.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderMode);
        o.folderMode = c.folderMode;
        EXPECT_EQ(HtmlPagePath(o, "/pics/trip/IMG_1.JPG").string(), c.page);
    }
}

TEST(HtmlPage, OpenCreatesTheResultFolderAndReplacesAnOldPage) {
    const TempFolder temp;
    ConversionOptions o;  // folder mode 0: "output" beside the first file
    const std::filesystem::path pagePath = temp.Path() / "output" / "kelvaMIRON.html";

    HtmlPage first;
    ASSERT_TRUE(first.Open(o, temp.Path() / "IMG_1.JPG"));
    EXPECT_EQ(first.Path().string(), pagePath.string());
    first.AddLine(1, "/x/one.jpg");
    first.AddLine(2, "/x/two.jpg");
    first.Close(2);
    const std::string twoLines = ReadBytes(pagePath);
    EXPECT_NE(twoLines.find(AsciiToUtf16Le("#2<br>")), std::string::npos);

    HtmlPage second;
    ASSERT_TRUE(second.Open(o, temp.Path() / "IMG_1.JPG"));
    second.AddLine(1, "/x/one.jpg");
    second.Close(1);
    const std::string oneLine = ReadBytes(pagePath);
    EXPECT_EQ(oneLine.find(AsciiToUtf16Le("#2<br>")), std::string::npos);
    EXPECT_LT(oneLine.size(), twoLines.size());
}

TEST(HtmlPage, RunWithNothingConvertedLeavesNoPage) {
    const TempFolder temp;
    HtmlPage page;
    ASSERT_TRUE(page.Open(PageIn(temp.Path()), "/pics/a.jpg"));
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "kelvaMIRON.html"));
    page.Close(0);
    EXPECT_FALSE(page.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "kelvaMIRON.html"));
}

TEST(HtmlPage, PageThatCannotBeCreatedIsLeftOut) {
    const TempFolder temp;
    // Two missing levels: only one is ever created, so the page cannot be.
    HtmlPage page;
    EXPECT_FALSE(page.Open(PageIn(temp.Path() / "missing" / "deeper"), "/pics/a.jpg"));
    EXPECT_FALSE(page.IsOpen());
    page.AddLine(1, "/x/one.jpg");
    page.Close(1);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "missing"));
}

}  // namespace
}  // namespace km::engine
