/*
 * Writes a run's HTML gallery page and builds the text of its lines. Open only records the path
 * and URL. The first AddLine creates the file with a byte-order mark and header, and Close adds
 * the footer. All text passes through Write, which turns UTF-8 into UTF-16 units stored low byte
 * first. HtmlPageLine joins an optional host URL to a percent-encoded relative link and escapes
 * the whole for the img attribute.
 */
#include "engine/html_page.h"

#include <cstdio>
#include <system_error>

#include "engine/output_naming.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace km::engine {
namespace {

constexpr char kPageName[] = "kelvaMIRON.html";
constexpr char kHeader[] =
    "<html>\r\n<head>\r\n<title>kelvaMIRON</title>\r\n</head>\r\n"
    "<body bgcolor='white'>\r\n<font size=2><center>\r\n\r\n\r\n";
constexpr char kFooter[] = "\r\n\r\n</center></font>\r\n</body>\r\n</html>";

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes, not characters: a Linux name need not be UTF-8, and the link must name its bytes.
std::string PercentEncodeSegment(std::string_view segment) {
    // Letters, digits and - . _ ~ stay as they are. Every other byte becomes % and two upper-case
    // hex digits, so a space gives "%20" and byte 0xE9 gives "%E9".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : segment) {
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

// The five characters that could end or break a quoted attribute become entities; all other bytes
// pass unchanged.
std::string EscapeHtmlAttribute(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// When no absolute path can be formed, the path is normalized as given. lexically_normal removes .
// and .. by text alone and does not follow links.
std::filesystem::path NormalAbsolute(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// The result as seen from the page's folder: "name.jpg", "trip/name.jpg" or
// "../../b/out/name.jpg" when the page lies in another file's result folder.
std::string RelativeLink(const std::filesystem::path& pageFolder,
                         const std::filesystem::path& resultPath) {
    const std::filesystem::path result = NormalAbsolute(resultPath);
    std::filesystem::path relative = result.lexically_relative(NormalAbsolute(pageFolder));
    if (relative.empty()) relative = result.relative_path();  // no common root: keep all of it
    std::string link;
    // Segments are joined with '/' whatever the platform separator, as a URL needs, and a lone "."
    // segment is dropped.
    for (const auto& segment : relative) {
        if (segment == ".") continue;
        if (!link.empty()) link += '/';
        link += PercentEncodeSegment(segment.native());
    }
    return link;
}

}  // namespace

std::filesystem::path HtmlPagePath(const ConversionOptions& options,
                                   const std::filesystem::path& firstFile) {
    // The page lists the whole run, so it goes to the first file's folder even in mode 1.
    const std::string folder = options.folderMode == 2
                                   ? options.outputPath + platform::kPathSeparator
                                   : DestinationFolder(options, firstFile, firstFile);
    return folder + kPageName;
}

// An optional scheme is a letter, then letters, digits, +, - or ., then ':'. Without one the text
// itself must start with "//". So "c:/pics" gives false, while "//host" gives true.
bool UrlNamesHost(std::string_view url) {
    std::size_t at = 0;
    if (!url.empty() && IsAsciiLetter(url[0])) {
        std::size_t end = 1;
        while (end < url.size() && (IsAsciiLetter(url[end]) || IsAsciiDigit(url[end]) ||
                                    url[end] == '+' || url[end] == '-' || url[end] == '.'))
            ++end;
        if (end < url.size() && url[end] == ':') at = end + 1;
    }
    if (url.substr(at, 2) != "//") return false;
    std::string_view authority = url.substr(at + 2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Everything up to the last '@' is user information and is removed.
    if (const std::size_t user = authority.rfind('@'); user != std::string_view::npos)
        authority.remove_prefix(user + 1);
    // The port is optional; a host is what stays in front of it.
    const std::size_t colon = authority.rfind(':');
    // A colon inside brackets belongs to an IPv6 address. "[::1]:8080" loses ":8080", but "[::1]"
    // keeps its colons because the last one lies before ']'.
    const bool bracketed = !authority.empty() && authority.front() == '[';
    if (colon != std::string_view::npos && (!bracketed || colon > authority.rfind(']')))
        authority = authority.substr(0, colon);
    return !authority.empty();
}

std::string HtmlPageLine(const std::string& htmlUrl, int number,
                         const std::filesystem::path& pageFolder,
                         const std::filesystem::path& resultPath) {
    // Without a host, the URL is left out entirely and the link stays relative to the page.
    std::string source;
    if (UrlNamesHost(htmlUrl)) {
        // Exactly one slash comes off: "http://host/" gives "http://host" + "/" + link.
        source = htmlUrl.back() == '/' ? htmlUrl.substr(0, htmlUrl.size() - 1) : htmlUrl;
        source += '/';
    }
    source += RelativeLink(pageFolder, resultPath);
    return "#" + std::to_string(number) + "<br><br><img src=\"" + EscapeHtmlAttribute(source) +
           "\"><br><br><br>\r\n";
}

bool HtmlPage::Open(const ConversionOptions& options, const std::filesystem::path& firstFile) {
    // Resetting the handle closes a page left open by an earlier Open, without writing its footer.
    file_.reset();
    path_ = HtmlPagePath(options, firstFile);
    htmlUrl_ = options.htmlUrl;
    prepared_ = true;
    return true;
}

bool HtmlPage::Create() {
    prepared_ = false;  // one attempt per run
    // The result of creating the folders is not checked; a failure shows up when CreateRegularFile
    // fails.
    platform::CreateFolderPath(path_.parent_path());
    file_ = platform::CreateRegularFile(path_);
    if (!file_) return false;
    std::fwrite("\xFF\xFE", 1, 2, file_.get());  // UTF-16LE byte-order mark
    Write(kHeader);
    return true;
}

void HtmlPage::AddLine(int number, const std::filesystem::path& resultPath) {
    // Once creation has failed, prepared_ stays false, so every later line is dropped without
    // another attempt.
    if (!file_ && !(prepared_ && Create())) return;
    Write(HtmlPageLine(htmlUrl_, number, path_.parent_path(), resultPath));
}

void HtmlPage::Close(int convertedCount) {
    prepared_ = false;
    // No line was added, so no file was created and an earlier page at this path stays untouched.
    if (!file_) return;
    Write(kFooter);
    file_.reset();
    if (convertedCount == 0) {
        std::error_code ignored;  // a page we cannot delete just stays
        std::filesystem::remove(path_, ignored);
    }
}

void HtmlPage::Write(const std::string& utf8) {
    // Little-endian whatever the machine: the page is a file format.
    for (const char16_t unit : platform::Utf8ToUtf16(utf8)) {
        // Each UTF-16 unit is split into its low byte and its high byte, unit >> 8.
        const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        std::fwrite(bytes, 1, 2, file_.get());
    }
}

}  // namespace km::engine
