/*
 * Cuts paths into folder, name and extension by their bytes, creates folders, reads the device and
 * inode a path names, and finds the program's folder. The filesystem calls take error codes, so a
 * failing path never throws here.
 */
#include "platform/paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

namespace km::platform {

// The folder keeps its trailing '/', so the pieces rebuild the path: "/home/a/b.tar.gz" gives
// "/home/a/", "b.tar" and ".gz".
PathParts SplitPath(const std::filesystem::path& fullPath) {
    const std::string_view path = fullPath.native();
    PathParts parts;
    const std::size_t slash = path.rfind(kPathSeparator);
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    parts.folder = path.substr(0, nameStart);
    const std::string_view last = path.substr(nameStart);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = last;
    } else {
        parts.name = last.substr(0, dot);
        parts.extension = last.substr(dot);
    }
    return parts;
}

void CreateFolderOneLevel(const std::filesystem::path& folder) noexcept {
    std::error_code ignored;  // a missing parent or an existing folder is the caller's business
    std::filesystem::create_directory(folder, ignored);
}

bool CreateFolderPath(const std::filesystem::path& folder) noexcept {
    std::error_code error;  // the answer comes from looking at the result, not from the call
    std::filesystem::create_directories(folder, error);
    // Success is judged by looking afterwards, so a folder that already existed gives true and a
    // file in the way gives false.
    return std::filesystem::is_directory(folder, error);
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) noexcept {
    struct stat status {};
    // Any stat failure, a missing path among them, gives no identity.
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::filesystem::path ProgramFolder() {
    if (const char* home = std::getenv("KELVAMIRON_HOME"); home != nullptr && *home != '\0')
        return home;
    std::error_code error;
    // /proc/self/exe links to the running executable, whose parent is the program's folder.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return executable.parent_path();
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
}

}  // namespace km::platform
