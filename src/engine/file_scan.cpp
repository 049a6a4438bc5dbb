/*
 * Builds the list of photo files to convert from folders, dropped paths and command-line paths. A
 * Collector gathers one call's results. Named paths go through AddNamed and folders through
 * ScanFolder, and every accepted file passes through Add, which drops a second path to the same
 * file. Both extension tests read the single table kPhotoTypes. Each public function builds a
 * fresh Collector, so duplicates and visited folders are tracked only within that one call.
 */
#include "engine/file_scan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <system_error>

#include "platform/graphics/codecs.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace km::engine {

namespace {

// The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values. Names
// of different lengths are unequal without comparing any bytes.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The extensions are the codec table's, so the list takes exactly what a decoder reads.
constexpr PhotoType kPhotoTypes[] = {
    {"JPEG Files", platform::kJpegExtensions}, {"TIFF Files", platform::kTiffExtensions},
    {"BMP Files", platform::kBmpExtensions},   {"GIF Files", platform::kGifExtensions},
    {"PNG Files", platform::kPngExtensions},   {"EMF Files", platform::kEmfExtensions},
    {"HEIF Files", platform::kHeifExtensions}, {"AVIF Files", platform::kAvifExtensions},
    {"WebP Files", platform::kWebpExtensions},
};

template <class Predicate>
bool AnyExtension(Predicate matches) {
    return std::any_of(std::begin(kPhotoTypes), std::end(kPhotoTypes), [&](const PhotoType& type) {
        return std::any_of(type.extensions.begin(), type.extensions.end(), matches);
    });
}

class Collector {
public:
    explicit Collector(bool recursive) : recursive_(recursive) {}

    // A named file is taken when it opens; anything else named is reported.
    void AddNamed(const std::filesystem::path& path, bool checkExtension) {
        // A folder is scanned whatever checkExtension says. The error from is_directory is not
        // looked at, so a path that cannot be examined falls to the readability test and, failing
        // it, is reported in unreadable.
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            ScanFolder(path);
        } else if (platform::CanReadRegularFile(path)) {
            if (!checkExtension || HasAcceptedExtension(path)) Add(path);
        } else {
            list_.unreadable.push_back(path);
        }
    }

    // The whole listing is read before anything is added. A listing that fails part way therefore
    // adds none of its files and reports the folder, and so does a folder whose identity cannot be
    // found.
    void ScanFolder(const std::filesystem::path& folder) {
        // Links can lead back to a folder being scanned; its identity stops the second visit.
        const std::optional<platform::FileIdentity> identity = platform::IdentityOf(folder);
        // A second visit returns without a report, because its files were taken on the first.
        if (identity && !visited_.insert(*identity).second) return;
        std::error_code error;
        std::vector<std::filesystem::directory_entry> entries;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            entries.push_back(*it);
        }
        if (error || !identity) {
            list_.unreadable.push_back(folder);
            return;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        // The name test runs first because it needs no file-system call. On error, file_size
        // returns the largest unsigned value, which passes > 0, so the trailing !entryError is
        // what rejects a file whose size could not be read.
        for (const auto& entry : entries) {
            std::error_code entryError;
            // is_directory follows links, so a link to a folder is entered too.
            if (entry.is_directory(entryError)) {
                if (recursive_) ScanFolder(entry.path());
            } else if (HasAcceptedEnding(entry.path().filename().native()) &&
                       entry.is_regular_file(entryError) && entry.file_size(entryError) > 0 &&
                       !entryError) {
                Add(entry.path());
            }
        }
    }

    FileList Take() { return std::move(list_); }

private:
    // The key resolves links and dot segments as far as the file system allows, and falls back to
    // the path as written. The list keeps the first spelling: a/x.jpg then a/../a/x.jpg adds only
    // a/x.jpg.
    void Add(const std::filesystem::path& path) {
        std::error_code error;
        std::filesystem::path key = std::filesystem::weakly_canonical(path, error);
        if (error) key = path;
        if (seen_.insert(key).second) list_.files.push_back(path);
    }

    bool recursive_;
    FileList list_;
    std::set<std::filesystem::path> seen_;
    std::set<platform::FileIdentity> visited_;
};

}  // namespace

std::span<const PhotoType> PhotoTypes() { return kPhotoTypes; }

bool HasAcceptedEnding(std::string_view name) {
    return AnyExtension([name](std::string_view ending) {
        return name.size() >= ending.size() && EqualIgnoringCase(name.substr(name.size() - ending.size()), ending);
    });
}

bool HasAcceptedExtension(const std::filesystem::path& path) {
    const std::string extension = platform::SplitPath(path).extension;
    // The extension comes with its dot. size > 1 rejects both no extension and a lone dot, and
    // substr(1) drops the dot, so "photo.JPG" is compared as "JPG" without regard to case.
    return extension.size() > 1 && AnyExtension([&extension](std::string_view ending) {
               return EqualIgnoringCase(std::string_view(extension).substr(1), ending);
           });
}

FileList ScanFolder(const std::filesystem::path& folder, bool recursive) {
    Collector collector(recursive);
    collector.ScanFolder(folder);
    return collector.Take();
}

// Dropped files must have an accepted extension, and a dropped folder's sub-folders are never
// entered.
FileList CollectDroppedFiles(const std::vector<std::filesystem::path>& paths) {
    Collector collector(false);
    for (const auto& path : paths) collector.AddNamed(path, true);
    return collector.Take();
}

FileList CollectFiles(const std::vector<std::filesystem::path>& paths, bool recursive) {
    Collector collector(recursive);
    for (const auto& path : paths) collector.AddNamed(path, false);
    return collector.Take();
}

}  // namespace km::engine
