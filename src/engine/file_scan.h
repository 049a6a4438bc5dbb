// Which files the file list takes from folders, drops and command lines: the one scan that
// both front ends use.
#pragma once
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace km::engine {

/// One kind of photo the list takes, as the file dialogs name it: "JPEG Files" with its
/// extensions without the dot ("jpg", "jpeg", "jpe").
struct PhotoType {
    std::string_view name;
    std::span<const std::string_view> extensions;
};
/// Every accepted kind, in the order the dialogs list them: JPEG, TIFF, BMP, GIF, PNG, EMF,
/// HEIF, AVIF, WebP.
std::span<const PhotoType> PhotoTypes();

/// True when the name ends with an accepted photo extension text (any of PhotoTypes'),
/// compared without regard to case and without looking for a dot.
bool HasAcceptedEnding(std::string_view name);

/// True when the path's extension (dot included) is an accepted one, in any letter case.
bool HasAcceptedExtension(const std::filesystem::path& path);

struct FileList {
    std::vector<std::filesystem::path> files;      // in order, without duplicates
    std::vector<std::filesystem::path> unreadable; // named paths or folders that cannot be read
};

/// Load Folder: the folder's accepted, non-empty regular files in name order, with the
/// sub-folders' files in their place when recursive. Each folder is entered once however
/// many links lead to it.
FileList ScanFolder(const std::filesystem::path& folder, bool recursive);

/// Dropped paths: a folder is scanned without its sub-folders; a file is taken when its
/// extension is accepted and it opens for reading.
FileList CollectDroppedFiles(const std::vector<std::filesystem::path>& paths);

/// Command-line paths: a file as it is (when it can be opened), a folder scanned as by
/// ScanFolder.
FileList CollectFiles(const std::vector<std::filesystem::path>& paths, bool recursive);

}  // namespace km::engine
