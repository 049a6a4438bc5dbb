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

}  // namespace

std::filesystem::path HtmlPagePath(const ConversionOptions& options,
                                   const std::filesystem::path& firstFile) {
    // The page lists the whole run, so it goes to the first file's folder even in mode 1.
    const std::string folder = options.folderMode == 2
                                   ? options.outputPath + platform::kPathSeparator
                                   : DestinationFolder(options, firstFile, firstFile);
    return folder + kPageName;
}

std::string HtmlPageLine(const std::string& htmlUrl, int number,
                         const std::filesystem::path& resultPath) {
    const platform::PathParts result = platform::SplitPath(resultPath);
    std::string line = "#" + std::to_string(number) + "<br><br><img src=\"";
    if (!htmlUrl.empty()) {
        // Exactly one slash comes off: "http://" gives "http:/" + "/" + name.
        line += htmlUrl.back() == '/' ? htmlUrl.substr(0, htmlUrl.size() - 1) : htmlUrl;
        line += '/';
    }
    line += result.name + result.extension + "\"><br><br><br>\r\n";
    return line;
}

bool HtmlPage::Open(const ConversionOptions& options, const std::filesystem::path& firstFile) {
    if (file_.is_open()) file_.close();
    path_ = HtmlPagePath(options, firstFile);
    htmlUrl_ = options.htmlUrl;
    const platform::PathParts parts = platform::SplitPath(path_);
    platform::CreateFolderOneLevel(parts.drive + parts.folder);
    file_.open(path_, std::ios::binary | std::ios::trunc);
    if (!file_.is_open()) return false;
    file_.write("\xFF\xFE", 2);  // UTF-16LE byte-order mark
    Write(kHeader);
    return true;
}

void HtmlPage::AddLine(int number, const std::filesystem::path& resultPath) {
    if (file_.is_open()) Write(HtmlPageLine(htmlUrl_, number, resultPath));
}

void HtmlPage::Close(int convertedCount) {
    if (!file_.is_open()) return;
    Write(kFooter);
    file_.close();
    if (convertedCount == 0) {
        std::error_code ignored;  // a page we cannot delete just stays
        std::filesystem::remove(path_, ignored);
    }
}

void HtmlPage::Write(const std::string& utf8) {
    // Little-endian whatever the machine: the page is a file format.
    for (const char16_t unit : platform::Utf8ToUtf16(utf8)) {
        const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        file_.write(bytes, 2);
    }
}

}  // namespace km::engine
