// An installed program cannot write beside itself, yet its folder holds what it writes (the
// skin catalogue, thumbnails, the temporary picture). Installed, it works in a folder of the
// user's own that starts as a copy of the installed data.
#pragma once
#include <filesystem>
#include <optional>

namespace km::platform {

/// The writable program folder for a program whose executable lies in executableFolder: when
/// that folder has no "skin" folder but executableFolder/../share/kelvaMIRON has one (an
/// installed program), dataHome/kelvaMIRON, filled on first use with a copy of the installed
/// data (later starts leave the user's copy as it is, hidden skins included). Nothing when the
/// program runs from its build folder or the copy cannot be made.
std::optional<std::filesystem::path> UserProgramFolder(const std::filesystem::path& executableFolder,
                                                       const std::filesystem::path& dataHome);

/// For the running program: unless KELVAMIRON_HOME is set, sets it to UserProgramFolder for the
/// executable's folder and $XDG_DATA_HOME (or ~/.local/share), so ProgramFolder() answers it.
void UseUserProgramFolderWhenInstalled();

}  // namespace km::platform
