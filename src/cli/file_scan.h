// Building the file list from command-line paths, the way the file list's folder scan does.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace km::cli {

/// True when the name ends with an accepted photo extension text (jpg, jpeg, jpe, tif, tiff,
/// bmp, gif, png, emf), compared without regard to case and without looking for a dot.
bool HasAcceptedEnding(const std::string& name);

struct FileList {
    std::vector<std::filesystem::path> files;      // in order, without duplicates
    std::vector<std::filesystem::path> unreadable; // named paths that do not exist or cannot be read
};

/// Adds each path: a file as it is (when it can be opened), a folder by scanning it for
/// accepted non-empty files in name order, descending into sub-folders when recursive.
FileList CollectFiles(const std::vector<std::filesystem::path>& paths, bool recursive);

}  // namespace km::cli
