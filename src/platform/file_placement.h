// Files that appear complete or not at all: written whole under a hidden temporary name in
// the target's folder, then moved into place in one step, without replacing a file that
// another process or thread put there meanwhile unless replacing is meant.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/cancel_token.h"

namespace km::platform {

/// ".<name>.kmtmp-<pid>-<16 hex digits>" in path's folder; unique between processes and threads.
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& path);
/// The writer's process id when fileName is a name TemporaryNameBeside makes; nothing otherwise.
std::optional<long> TemporaryNameOwner(std::string_view fileName);

/// Creates path (it must not exist) and writes bytes to it. On failure nothing is left at
/// path and error tells why (ENOSPC, EFBIG, EACCES, ...).
bool WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                  std::error_code& error);
/// The same for a file made of several pieces, written one after the other a few megabytes at
/// a time; cancel is asked between them, and a stopped write leaves nothing at path (false,
/// error empty).
bool WriteNewFile(const std::filesystem::path& path, std::span<const std::span<const std::uint8_t>> pieces,
                  std::error_code& error, const CancelToken& cancel = {});

enum class Placement {
    Placed,     // target now names the complete file; temporary is gone
    NameTaken,  // target existed and replace was false; temporary is untouched
    Failed,     // error tells why; temporary is untouched
};
/// Moves temporary (in target's folder) to target. With replace an existing target is
/// replaced; without it an existing target is never touched, also when it appeared a moment
/// before (renameat2 RENAME_NOREPLACE, or link and unlink where the file system lacks it).
Placement PlaceFile(const std::filesystem::path& temporary, const std::filesystem::path& target,
                    bool replace, std::error_code& error);

/// Removes the temporary files of ours in folder whose writer is no longer running, or that
/// nobody wrote to for idle (a process id may have been reused). Files of this process stay.
/// Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::seconds idle = std::chrono::seconds(60));

}  // namespace km::platform
