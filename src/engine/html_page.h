// The HTML gallery page of a run: UTF-16LE text with a byte-order mark, one numbered
// picture per converted file, each linked so that the link reaches its result.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/conversion_options.h"
#include "platform/regular_file.h"

namespace km::engine {

/// Where the page of a run goes: "kelvaMIRON.html" in the first file's result folder
/// (folder modes 0 and 1) or directly in outputPath (mode 2, never in a sub-folder).
std::filesystem::path HtmlPagePath(const ConversionOptions& options,
                                   const std::filesystem::path& firstFile);

/// True when the URL names a host ("http://host/...", "//host"); "http://", a bare path
/// or "" name none.
bool UrlNamesHost(std::string_view url);

/// One picture's line (UTF-8). The link is the result's path relative to the page's
/// folder, each segment percent-encoded; when the URL names a host it stands for the
/// page's folder and comes first, without one trailing slash, then '/'. The source text
/// is escaped for a double-quoted attribute.
std::string HtmlPageLine(const std::string& htmlUrl, int number,
                         const std::filesystem::path& pageFolder,
                         const std::filesystem::path& resultPath);

/// The page being written during a run. Open, AddLine per converted file, Close.
/// The file is written from the first line on, so a run that converts nothing leaves an
/// earlier page as it was.
class HtmlPage {
public:
    /// Prepares the page of a run; always true (the page itself comes with the first line).
    bool Open(const ConversionOptions& options, const std::filesystem::path& firstFile);
    /// True once the page file is being written.
    bool IsOpen() const { return file_ != nullptr; }
    const std::filesystem::path& Path() const { return path_; }
    /// Appends the line of a converted file. The first line creates the page's folders and
    /// the page with its header, replacing an old one; a page that cannot be created (or
    /// something other than a file in its place) is left out and no further attempt is made.
    void AddLine(int number, const std::filesystem::path& resultPath);
    /// Writes the footer and closes; deletes the page when convertedCount is 0.
    void Close(int convertedCount);

private:
    bool Create();
    void Write(const std::string& utf8);

    platform::FileHandle file_{nullptr, &std::fclose};
    std::filesystem::path path_;
    std::string htmlUrl_;
    bool prepared_ = false;  // Open was called and creation has not failed
};

}  // namespace km::engine
