// An installed program cannot write beside itself, yet its folder holds what it writes (the
// skin catalogue, thumbnails, the temporary picture). Installed, it works in a folder of the
// user's own that starts as a copy of the installed data. The window and the command line
// resolve it alike, and neither ever writes below the installation prefix.
#pragma once
#include <filesystem>
#include <optional>

namespace km::platform {

/// executableFolder/../share/kelvaMIRON when it holds a "skin" folder (an installed program),
/// whatever else lies beside the executable; nothing for a program run from its build folder.
std::optional<std::filesystem::path> InstalledDataFolder(const std::filesystem::path& executableFolder);

/// The writable program folder of an installed program (InstalledDataFolder is set):
/// dataHome/kelvaMIRON, filled on first use with a copy of the installed data (later starts
/// leave the user's copy as it is, hidden skins included). Nothing when the program is not
/// installed or the copy cannot be made.
std::optional<std::filesystem::path> UserProgramFolder(const std::filesystem::path& executableFolder,
                                                       const std::filesystem::path& dataHome);

/// For the running program: unless KELVAMIRON_HOME is set, sets it to UserProgramFolder for the
/// executable's folder and $XDG_DATA_HOME (or ~/.local/share), so ProgramFolder() answers it;
/// when that folder cannot be made, to a fresh copy in a private temporary folder. With
/// mayCopy false nothing is copied (a run that writes nothing): the user's copy when there is
/// one, else the installed data folder itself, to be read only.
void UseUserProgramFolderWhenInstalled(bool mayCopy = true);

}  // namespace km::platform
