/*
 * Turns command-line paths into an ordered, duplicate-free list of photo files, plus a list of the
 * paths that could not be read. CollectFiles feeds each path to one Collector. A named file is
 * opened directly. A named folder is scanned, keeping only non-empty files with an accepted
 * ending, sorted by name, and descending into subfolders only when asked. The Collector keeps one
 * set of canonical keys across all paths, so a file reached twice appears once, at its first
 * place.
 */
#include "cli/file_scan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

namespace km::cli {

namespace {

bool EndsWithIgnoringCase(const std::string& name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    // Compares only the last ending.size() characters, so "IMG.JPG" and also "xjpg" match "jpg";
    // tolower gets unsigned char values because a negative char is undefined for it.
    return std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

bool CanRead(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return file.is_open();
}

class Collector {
public:
    explicit Collector(bool recursive) : recursive_(recursive) {}

    void AddPath(const std::filesystem::path& path) {
        std::error_code error;
        // A named folder is scanned even when not recursive, since only its subfolders depend on
        // recursive_; a named file skips the ending and size checks that scanned files get.
        if (std::filesystem::is_directory(path, error)) {
            ScanFolder(path);
        } else if (std::filesystem::is_regular_file(path, error) && CanRead(path)) {
            Add(path);
        } else {
            list_.unreadable.push_back(path);
        }
    }
    FileList Take() { return std::move(list_); }

private:
    void Add(const std::filesystem::path& path) {
        std::error_code error;
        // Duplicates are found by canonical path, falling back to the path as given when that
        // fails; the list itself keeps the path as given.
        std::filesystem::path key = std::filesystem::weakly_canonical(path, error);
        if (error) key = path;
        if (seen_.insert(key).second) list_.files.push_back(path);
    }

    void ScanFolder(const std::filesystem::path& folder) {
        std::error_code error;
        std::vector<std::filesystem::directory_entry> entries;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            entries.push_back(*it);
        }
        // A listing error puts the whole folder into unreadable and adds none of its entries, not
        // even those already read.
        if (error) {
            list_.unreadable.push_back(folder);
            return;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        for (const auto& entry : entries) {
            std::error_code entryError;
            if (entry.is_directory(entryError)) {
                if (recursive_) ScanFolder(entry.path());
            } else if (HasAcceptedEnding(entry.path().filename().string()) &&
                       entry.is_regular_file(entryError) && entry.file_size(entryError) > 0 &&
                       !entryError) {
                Add(entry.path());
            }
        }
    }

    bool recursive_;
    FileList list_;
    std::set<std::filesystem::path> seen_;
};

}  // namespace

bool HasAcceptedEnding(const std::string& name) {
    static constexpr std::array<std::string_view, 9> kEndings{"jpg", "jpeg", "jpe", "tif", "tiff",
                                                              "bmp", "gif", "png", "emf"};
    return std::any_of(kEndings.begin(), kEndings.end(),
                       [&name](std::string_view ending) { return EndsWithIgnoringCase(name, ending); });
}

FileList CollectFiles(const std::vector<std::filesystem::path>& paths, bool recursive) {
    Collector collector(recursive);
    for (const auto& path : paths) collector.AddPath(path);
    return collector.Take();
}

}  // namespace km::cli
