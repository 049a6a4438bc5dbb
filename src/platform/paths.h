// Path pieces the way the naming and the HTML page need them, the program's own folder,
// folder creation, and what tells one folder from another.
#pragma once
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace km::platform {

/// The separator that path formats use (a backslash in the Windows formats).
inline constexpr char kPathSeparator = '/';

/// A path cut like the classic splitter: drive + folder + name + extension == the path.
struct PathParts {
    std::string drive;      // always empty here: Linux has no drives, and "c:x" is a file name
    std::string folder;     // up to and including the last '/', e.g. "/home/a/"
    std::string name;       // the last component without its extension
    std::string extension;  // from the last '.' of the last component, dot included
};

/// Splits the path's bytes at the last '/' and at the last '.' after it. "/a/.profile" has
/// the empty name and extension ".profile"; a backslash is an ordinary name character.
PathParts SplitPath(const std::filesystem::path& path);

/// Creates the last folder of the path only (its parent must exist); failure is ignored.
void CreateFolderOneLevel(const std::filesystem::path& folder) noexcept;

/// Creates the folder and every missing folder above it; true when it is a folder afterwards.
bool CreateFolderPath(const std::filesystem::path& folder) noexcept;

/// Device and inode: one folder reached through several names (links) has one identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

/// The identity of what the path names, symbolic links followed; none when it cannot be read.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) noexcept;

/// KELVAMIRON_HOME when set and non-empty; otherwise the executable's folder
/// (/proc/self/exe), or the current folder if even that cannot be read.
std::filesystem::path ProgramFolder();

}  // namespace km::platform
