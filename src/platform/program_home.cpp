/*
 * Finds where an installed program keeps its data and points KELVAMIRON_HOME at a folder the user
 * may write. InstalledDataFolder recognises an install by a share/kelvaMIRON/skin folder one level
 * above the executable's folder. UserProgramFolder copies that data into the data home under a
 * temporary name, gives the owner read and write (and search on folders), then renames it into
 * place. UseUserProgramFolderWhenInstalled joins these for the running process and falls back to a
 * private temporary folder; it does nothing when the variable is already set.
 */
#include "platform/program_home.h"

#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace km::platform {

namespace {

// $XDG_DATA_HOME, else ~/.local/share; empty when both variables are unset or empty, which
// UserProgramFolder and its caller read as "no data home".
std::filesystem::path DataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share";
    return {};
}

}  // namespace

std::optional<std::filesystem::path> InstalledDataFolder(const std::filesystem::path& executableFolder) {
    // A "skin" folder beside the executable does not make it a build folder: an older command
    // line run as root made one below the prefix.
    std::error_code error;
    const std::filesystem::path installed = executableFolder.parent_path() / "share" / "kelvaMIRON";
    // An error from is_directory, such as no access, also counts as "not installed".
    if (!std::filesystem::is_directory(installed / "skin", error)) return std::nullopt;
    return installed;
}

std::optional<std::filesystem::path> UserProgramFolder(const std::filesystem::path& executableFolder,
                                                       const std::filesystem::path& dataHome) {
    std::error_code error;
    const std::optional<std::filesystem::path> installed = InstalledDataFolder(executableFolder);
    if (!installed || dataHome.empty()) return std::nullopt;
    const std::filesystem::path home = dataHome / "kelvaMIRON";
    // An existing copy is used as it is and nothing is copied again; only its skin folder is
    // checked.
    if (std::filesystem::is_directory(home / "skin", error)) return home;
    // Copied under a temporary name first, so an interrupted copy is redone at the next start.
    const std::filesystem::path partial = dataHome / "kelvaMIRON.partial";
    // Errors of these two steps are not checked themselves; error is reset by the copy below, so
    // only a failing copy stops the function.
    std::filesystem::remove_all(partial, error);
    std::filesystem::create_directories(dataHome, error);
    std::filesystem::copy(*installed, partial, std::filesystem::copy_options::recursive, error);
    if (error) return std::nullopt;
    // The installed files may not be writable by the user; owner bits are only added, so the copy
    // can later be changed and deleted.
    std::filesystem::permissions(partial, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    // The walk stops at the first iteration error; a failure on one entry goes to entryError and
    // is ignored.
    for (auto it = std::filesystem::recursive_directory_iterator(partial, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code entryError;
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, entryError);
        // Folders also need owner execute to be entered.
        if (it->is_directory(entryError))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_exec,
                                         std::filesystem::perm_options::add, entryError);
    }
    // home exists here only without a skin folder; it is removed so the rename can take its place.
    std::filesystem::remove_all(home, error);
    std::filesystem::rename(partial, home, error);
    // Only the rename's error is checked; the remove before it sets error but is overwritten.
    if (error) return std::nullopt;
    return home;
}

void UseUserProgramFolderWhenInstalled(bool mayCopy) {
    const char* set = std::getenv("KELVAMIRON_HOME");
    // A value set by the user or by an earlier call wins.
    if (set && *set) return;
    std::error_code error;
    // The Linux link to the running binary; without it nothing is set.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    const std::filesystem::path executableFolder = executable.parent_path();
    const std::optional<std::filesystem::path> installed = InstalledDataFolder(executableFolder);
    if (!installed) return;
    const std::filesystem::path dataHome = DataHome();
    std::optional<std::filesystem::path> folder;
    if (!mayCopy) {
        const std::filesystem::path copy = dataHome / "kelvaMIRON";
        // No copying: the user's copy when it has a skin folder, else the installed folder, read
        // only.
        folder = !dataHome.empty() && std::filesystem::is_directory(copy / "skin", error) ? copy : *installed;
    } else {
        folder = UserProgramFolder(executableFolder, dataHome);
    }
    if (!folder) {
        // No writable data folder (no HOME, a read-only one): a private copy for this run, never
        // the installed folders.
        std::string pattern = (std::filesystem::temp_directory_path(error) / "kelvaMIRON-XXXXXX").string();
        // mkdtemp fills in XXXXXX in place and makes the folder for the owner only; that folder
        // serves as the data home, so the copy lands in it as kelvaMIRON.
        if (!error && ::mkdtemp(pattern.data()) != nullptr) folder = UserProgramFolder(executableFolder, pattern);
    }
    if (folder) setenv("KELVAMIRON_HOME", folder->c_str(), 1);
}

}  // namespace km::platform
