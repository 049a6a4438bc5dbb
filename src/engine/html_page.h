// The HTML gallery page of a run: UTF-16LE text with a byte-order mark, one numbered
// picture per converted file, referenced through the user's URL path.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/conversion_options.h"

namespace km::engine {

/// Where the page of a run goes: "kelvaMIRON.html" in the first file's result folder
/// (folder modes 0 and 1) or directly in outputPath (mode 2, never in a sub-folder).
std::filesystem::path HtmlPagePath(const ConversionOptions& options,
                                   const std::filesystem::path& firstFile);

/// One picture's line (UTF-8): the number, then the URL path without one trailing slash,
/// '/', the result's name and extension. Nothing is escaped.
std::string HtmlPageLine(const std::string& htmlUrl, int number,
                         const std::filesystem::path& resultPath);

/// The page being written during a run. Open, AddLine per converted file, Close.
class HtmlPage {
public:
    /// Creates the page's folder (one level) and the page with its header, replacing an
    /// old one; false, and the run goes on without a page, when it cannot be created.
    bool Open(const ConversionOptions& options, const std::filesystem::path& firstFile);
    bool IsOpen() const { return file_.is_open(); }
    const std::filesystem::path& Path() const { return path_; }
    /// Appends the line of a converted file; does nothing when the page is not open.
    void AddLine(int number, const std::filesystem::path& resultPath);
    /// Writes the footer and closes; deletes the page when convertedCount is 0.
    void Close(int convertedCount);

private:
    void Write(const std::string& utf8);

    std::ofstream file_;
    std::filesystem::path path_;
    std::string htmlUrl_;
};

}  // namespace km::engine
