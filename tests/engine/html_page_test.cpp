/*
 * Checks the UTF-16LE HTML page that links each converted picture: its exact bytes, where it goes
 * in each folder mode, how a URL prefix and the link to each result are built, and how it copes
 * with missing folders, FIFOs and runs that convert nothing. HtmlPageLine and HtmlPagePath are
 * tested on their own. HtmlPage is driven through Open, AddLine and Close, and the page file only
 * appears once a line is added. The last test runs whole batches and follows every link on the
 * decoded page back to a result file.
 */
#include "engine/html_page.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "engine/batch_run.h"
#include "engine/output_naming.h"
#include "platform/codepage.h"
#include "support/child_process.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using km::test::TempFolder;
using km::test::WritePicture;

// Reads the whole file as raw bytes, so the byte-order mark and the zero bytes of UTF-16 survive
// the comparison.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// UTF-16LE of ASCII text, built by hand so the check does not lean on our converter.
std::string AsciiToUtf16Le(const std::string& ascii) {
    // Puts a zero high byte after each character, which is right only for ASCII, the only text
    // these tests pass in.
    std::string bytes;
    for (const char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// Options for a page written straight into the given folder, since folder mode 2 places the page
// in outputPath.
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
    // The result sits in the page's own folder, so its link is just its file name.
    page.AddLine(1, temp.Path() / "work-IMG_1-0001.jpg");
    page.Close(1);

    // Byte-order mark FF FE, then CRLF-ended lines, each as UTF-16LE.
    const std::string expected =
        "\xFF\xFE" + AsciiToUtf16Le("<html>\r\n<head>\r\n<title>kelvaMIRON</title>\r\n"
                                    "</head>\r\n<body bgcolor='white'>\r\n"
                                    "<font size=2><center>\r\n\r\n\r\n"
                                    "#1<br><br><img src=\"work-IMG_1-0001.jpg\">"
                                    "<br><br><br>\r\n"
                                    "\r\n\r\n</center></font>\r\n</body>\r\n</html>");
    EXPECT_EQ(ReadBytes(temp.Path() / "kelvaMIRON.html"), expected);
}

TEST(HtmlPage, KoreanTextIsWrittenAsUtf16LittleEndian) {
    const TempFolder temp;
    ConversionOptions o = PageIn(temp.Path());
    o.htmlUrl = "http://host/\xEC\x82\xAC\xEC\xA7\x84";  // 사진 = U+C0AC U+C9C4
    HtmlPage page;
    ASSERT_TRUE(page.Open(o, "/pics/a.jpg"));
    page.AddLine(12, temp.Path() / "\xEC\x82\xAC.jpg");
    page.Close(1);
    // The URL's characters go out as UTF-16 units, AC C0 and C4 C9, while the file name is
    // percent-encoded from its UTF-8 bytes.
    const std::string line = AsciiToUtf16Le("#12<br><br><img src=\"http://host/") + "\xAC\xC0\xC4\xC9" +
                             AsciiToUtf16Le("/%EC%82%AC.jpg\"><br><br><br>\r\n");
    EXPECT_NE(ReadBytes(temp.Path() / "kelvaMIRON.html").find(line), std::string::npos);
}

TEST(UrlNamesHost, OnlyAnAuthorityWithAHostCounts) {
    const struct {
        const char* url;
        bool host;
    } cases[] = {
        {"http://host", true},        {"http://host/pics/", true}, {"https://h:8080/x", true},
        {"http://user@host", true},   {"//host/pics", true},       {"http://[::1]:80/", true},
        {"http://", false},           {"https://", false},         {"http:///pics", false},
        {"http://user@:80/", false},  {"file:///srv/www", false},  {"", false},
        {"/", false},                 {"/pics", false},            {"pics/", false},
        {"www.example.com/x", false}, {"1http://host", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlNamesHost(c.url), c.host);
    }
}

TEST(HtmlPageLine, AHostUrlLosesOneTrailingSlashAndOtherUrlsLinkRelatively) {
    const struct {
        std::string url, source;
    } cases[] = {
        {"http://host/pics", "http://host/pics/IMG.jpg"},
        {"http://host/pics/", "http://host/pics/IMG.jpg"},
        {"http://host/pics//", "http://host/pics//IMG.jpg"},
        {"http://host", "http://host/IMG.jpg"},
        {"http://", "IMG.jpg"},  // the default: no host to name
        {"https://", "IMG.jpg"},
        {"/", "IMG.jpg"},
        {"pics/", "IMG.jpg"},
        {"", "IMG.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HtmlPageLine(c.url, 3, "/out", "/out/IMG.jpg"),
                  "#3<br><br><img src=\"" + c.source + "\"><br><br><br>\r\n");
    }
}

TEST(HtmlPageLine, LinksLeadFromThePageFolderToTheResult) {
    const struct {
        std::string pageFolder, result, link;
    } cases[] = {
        {"/out", "/out/a.jpg", "a.jpg"},
        {"/out/", "/out//a.jpg", "a.jpg"},
        {"/out", "/out/trip/a.jpg", "trip/a.jpg"},
        {"/pics/a/each", "/pics/b/each/x.jpg", "../../b/each/x.jpg"},
        {"/out/x/../y", "/out/y/sub/a.jpg", "sub/a.jpg"},
    };
    // The page folder is normalised first, so /out/x/../y acts as /out/y; the same relative link
    // is appended after a URL that names a host.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(HtmlPageLine("", 1, c.pageFolder, c.result),
                  "#1<br><br><img src=\"" + c.link + "\"><br><br><br>\r\n");
        EXPECT_EQ(HtmlPageLine("http://h/g/", 1, c.pageFolder, c.result),
                  "#1<br><br><img src=\"http://h/g/" + c.link + "\"><br><br><br>\r\n");
    }
}

TEST(HtmlPageLine, NamesArePercentEncodedAndTheUrlIsEscaped) {
    const struct {
        std::string url, name, source;
    } cases[] = {
        {"", "x\" onerror=\"alert(1).jpg", "x%22%20onerror%3D%22alert%281%29.jpg"},
        {"", "a&b <c>'.jpg", "a%26b%20%3Cc%3E%27.jpg"},
        {"", "50% #1?.jpg", "50%25%20%231%3F.jpg"},
        {"", "A-z_0~.9.jpg", "A-z_0~.9.jpg"},
        {"", "\xEC\x82\xAC.jpg", "%EC%82%AC.jpg"},
        {"", "\xFF\\.jpg", "%FF%5C.jpg"},  // not UTF-8, and a backslash: still its bytes
        {"http://h/a&b\"<'>", "p.jpg", "http://h/a&amp;b&quot;&lt;&#39;&gt;/p.jpg"},
    };
    // Every byte outside letters, digits and -_.~ becomes %XX in upper-case hex, whether or not it
    // is UTF-8; the URL is not percent-encoded, but its & " < ' > become entities.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlPageLine(c.url, 1, "/out", "/out/" + c.name),
                  "#1<br><br><img src=\"" + c.source + "\"><br><br><br>\r\n");
    }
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
    // Mode 0 uses the first-file folder name and mode 1 the each-file name, both beside the first
    // file; mode 2 uses outputPath directly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderMode);
        o.folderMode = c.folderMode;
        EXPECT_EQ(HtmlPagePath(o, "/pics/trip/IMG_1.JPG").string(), c.page);
    }
}

TEST(HtmlPage, FirstLineCreatesTheResultFolderAndReplacesAnOldPage) {
    const TempFolder temp;
    ConversionOptions o;  // folder mode 0: "output" beside the first file
    const std::filesystem::path pagePath = temp.Path() / "output" / "kelvaMIRON.html";

    HtmlPage first;
    ASSERT_TRUE(first.Open(o, temp.Path() / "IMG_1.JPG"));
    // The page path is known at Open, although nothing has been written yet.
    EXPECT_EQ(first.Path().string(), pagePath.string());
    first.AddLine(1, "/x/one.jpg");
    first.AddLine(2, "/x/two.jpg");
    first.Close(2);
    const std::string twoLines = ReadBytes(pagePath);
    EXPECT_NE(twoLines.find(AsciiToUtf16Le("#2<br>")), std::string::npos);

    // A second run with one line must replace the two-line page, neither appending to it nor
    // keeping its tail.
    HtmlPage second;
    ASSERT_TRUE(second.Open(o, temp.Path() / "IMG_1.JPG"));
    second.AddLine(1, "/x/one.jpg");
    second.Close(1);
    const std::string oneLine = ReadBytes(pagePath);
    EXPECT_EQ(oneLine.find(AsciiToUtf16Le("#2<br>")), std::string::npos);
    EXPECT_LT(oneLine.size(), twoLines.size());
}

TEST(HtmlPage, NothingConvertedLeavesNoPageAndKeepsAnEarlierOne) {
    const TempFolder temp;
    const std::filesystem::path pagePath = temp.Path() / "kelvaMIRON.html";
    HtmlPage page;
    ASSERT_TRUE(page.Open(PageIn(temp.Path()), "/pics/a.jpg"));
    // With nothing converted, Close leaves no page file at all.
    page.Close(0);
    EXPECT_FALSE(page.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(pagePath));

    // An earlier page stays untouched when a later run converts nothing.
    temp.Write("kelvaMIRON.html", "earlier page");
    ASSERT_TRUE(page.Open(PageIn(temp.Path()), "/pics/a.jpg"));
    page.Close(0);
    EXPECT_EQ(ReadBytes(pagePath), "earlier page");
}

TEST(HtmlPage, MissingFoldersAreCreatedWithTheFirstLine) {
    const TempFolder temp;
    HtmlPage page;
    ASSERT_TRUE(page.Open(PageIn(temp.Path() / "missing" / "deeper"), "/pics/a.jpg"));
    // Open alone creates nothing; the folders appear only when the first line is added.
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "missing"));
    page.AddLine(1, temp.Path() / "missing" / "deeper" / "one.jpg");
    page.Close(1);
    EXPECT_NE(ReadBytes(temp.Path() / "missing" / "deeper" / "kelvaMIRON.html")
                  .find(AsciiToUtf16Le("<img src=\"one.jpg\">")),
              std::string::npos);
}

TEST(HtmlPage, AFifoInThePagesPlaceIsLeftAlone) {
    const TempFolder temp;
    const std::filesystem::path pagePath = temp.Path() / "kelvaMIRON.html";
    ASSERT_EQ(::mkfifo(pagePath.c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader that never comes: run it apart.
    const std::optional<std::string> written = km::test::RunInChildProcess([&] {
        HtmlPage page;
        page.Open(PageIn(temp.Path()), "/pics/a.jpg");
        page.AddLine(1, temp.Path() / "a.jpg");
        // IsOpen is read after the first line, when the page would have been opened.
        const bool open = page.IsOpen();
        page.Close(1);
        return std::string(open ? "written" : "left out");
    });
    // No value would mean the child did not finish, so this also catches an open that blocked on
    // the FIFO.
    EXPECT_EQ(written, std::optional<std::string>("left out"));
    // The FIFO is neither replaced nor removed.
    EXPECT_TRUE(std::filesystem::is_fifo(pagePath));
}

TEST(HtmlPage, PageThatCannotBeCreatedIsLeftOut) {
    const TempFolder temp;
    const std::filesystem::path file = temp.Write("file", "x");  // a file where a folder must go
    HtmlPage page;
    page.Open(PageIn(file / "deeper"), "/pics/a.jpg");
    page.AddLine(1, "/x/one.jpg");
    // Creating file/deeper fails, so the page is no longer open after the first line; later lines
    // and Close must not write anywhere.
    EXPECT_FALSE(page.IsOpen());
    page.AddLine(2, "/x/two.jpg");
    page.Close(2);
    // The file standing where a folder was needed keeps its content.
    EXPECT_EQ(ReadBytes(file), "x");
}

// What a browser does with a src attribute: undo the entity escapes, then the percent codes.
std::string HtmlUnescape(std::string text) {
    // &amp; comes last, so an escaped entity such as &amp;lt; becomes &lt; and not <.
    const std::pair<std::string, std::string> entities[] = {
        {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [entity, c] : entities) {
        // Searching again from at + 1 steps past the character just put in.
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), c);
    }
    return text;
}

std::string PercentDecode(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A percent sign is decoded only when two hex digits follow it; otherwise it is copied, so
        // a trailing % or %4 stays literal.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

class HtmlPageRun : public ::testing::Test {
protected:
    void RunBatch(const std::vector<std::filesystem::path>& files) {
        RunState run;
        Converter converter{options, run};
        BatchRun batch(options, converter, run, nullptr);
        batch.Run(files);
        // Only the converted count is kept; the test expects all three pictures to be converted.
        converted = batch.Summary().converted;
    }
    ConversionOptions options;
    int converted = 0;
};

TEST_F(HtmlPageRun, EveryLinkReachesAResultInEachFolderModeWithAndWithoutAUrl) {
    const struct {
        int folderMode, makeSubFolder;
    } modes[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}};
    const char* const urls[] = {"", "http://", "http://host/gallery/"};
    for (const auto& mode : modes) {
        for (const std::string url : urls) {
            SCOPED_TRACE(std::to_string(mode.folderMode) + "/" + std::to_string(mode.makeSubFolder) + " " + url);
            const TempFolder temp;
            // The fixture's options carry over between rounds, so they are reset each time.
            ResetOptions(options);
            options.resizeLength = 16;
            options.generateHtml = 1;
            options.htmlUrl = url;
            options.folderMode = mode.folderMode;
            options.makeSubFolder = mode.makeSubFolder;
            options.firstFileFolderName = "first out";
            options.eachFileFolderName = "each";
            options.outputPath = (temp.Path() / "web").string();
            // Two source folders; names a page must not take as markup or as URL syntax.
            const std::vector<std::filesystem::path> files = {
                WritePicture(temp.Path() / "a b" / "x\" onerror=\"alert(1).jpg", 24, 16),
                WritePicture(temp.Path() / "a b" / "50% #1?.jpg", 24, 16),
                WritePicture(temp.Path() / "\xEC\x82\xAC\xEC\xA7\x84" / "p&q <'>.jpg", 24, 16),
            };
            RunBatch(files);
            ASSERT_EQ(converted, 3);
            std::set<std::filesystem::path> results;
            for (int i = 0; i < 3; ++i)
                results.insert(BuildOutputPath(options, files[0], files[i], i).lexically_normal());

            const std::filesystem::path pagePath = HtmlPagePath(options, files[0]);
            const std::string bytes = ReadBytes(pagePath);
            // The page must start with the UTF-16LE byte-order mark.
            ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
            // Rebuilds 16-bit units from byte pairs, low byte first, skipping the two-byte mark.
            std::u16string units((bytes.size() - 2) / 2, u'\0');
            for (std::size_t i = 0; i < units.size(); ++i) {
                units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                                 static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
            }
            const std::string page = platform::Utf16ToUtf8(units);
            // Each picture line as a whole: one attribute, nothing outside it.
            const std::regex line("#([0-9]+)<br><br><img src=\"([^\"<>]*)\"><br><br><br>\r\n");
            std::set<std::filesystem::path> reached;
            int number = 0;
            for (std::sregex_iterator it(page.begin(), page.end(), line), end; it != end; ++it) {
                // Lines must be numbered 1, 2, 3 in order.
                EXPECT_EQ((*it)[1].str(), std::to_string(++number));
                // Entities are undone first, as a browser would, before the link is checked.
                std::string link = HtmlUnescape((*it)[2].str());
                if (url == "http://host/gallery/") {
                    // With a host URL every link must start with it, and the rest is then checked
                    // as a relative path.
                    ASSERT_EQ(link.rfind(url, 0), 0u) << link;
                    link.erase(0, url.size());
                }
                EXPECT_EQ(link.find(':'), std::string::npos) << link;  // relative, no scheme
                const std::filesystem::path target =
                    (pagePath.parent_path() / PercentDecode(link)).lexically_normal();
                EXPECT_TRUE(std::filesystem::is_regular_file(target)) << link;
                reached.insert(target);
            }
            // Exactly three lines, which together reach every result and nothing else.
            EXPECT_EQ(number, 3);
            EXPECT_EQ(reached, results);
        }
    }
}

}  // namespace
}  // namespace km::engine
