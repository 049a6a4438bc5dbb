// Opening the files a user names (photos, marks, skins, the banner, imported settings, the
// HTML page): only regular files, so a FIFO or a device in their place cannot block the program for ever or
// feed it endless bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace km::platform {

/// A read-only descriptor of a regular file (reads block as usual), or -1 when the path names
/// no regular file or cannot be opened. The type is checked on the opened file, so a name
/// swapped for a FIFO after a check cannot block.
int OpenRegularFileDescriptor(const std::filesystem::path& path) noexcept;

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

/// The same as a stdio stream opened "rb"; empty when it is no regular file or cannot be opened.
FileHandle OpenRegularFile(const std::filesystem::path& path) noexcept;

/// Up to maxBytes from the start of a regular file; none when it is no regular file, cannot
/// be read, or memory runs out.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(
    const std::filesystem::path& path,
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

/// True when the path opens for reading as a regular file.
bool CanReadRegularFile(const std::filesystem::path& path) noexcept;

/// A new or emptied regular file opened "wb"; empty when the path names anything else (a
/// FIFO, a device, a folder) or cannot be created. Nothing else is waited on or truncated.
FileHandle CreateRegularFile(const std::filesystem::path& path) noexcept;

}  // namespace km::platform
