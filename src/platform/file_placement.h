// Files that appear complete or not at all: written whole under a hidden temporary name in
// the target's folder, then moved into place in one step, without replacing a file that
// another process or thread put there meanwhile unless replacing is meant.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/cancel_token.h"

namespace km::platform {

/// ".<name>.kmtmp-<kernel>-<pid>-<16 hex digits>" in path's folder, where kernel is 8 hex digits
/// naming the running kernel instance (its boot id: every process that shares this kernel's
/// file locks, whatever its PID namespace or container); unique between processes and threads.
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& path);

/// Who made a temporary: the kernel instance and the process id in its own PID namespace.
struct TemporaryOwner {
    std::string kernel;  // 8 hex digits
    long pid = 0;
    friend bool operator==(const TemporaryOwner&, const TemporaryOwner&) = default;
};
/// The writer when fileName is a name TemporaryNameBeside makes; nothing otherwise.
std::optional<TemporaryOwner> TemporaryNameOwner(std::string_view fileName);
/// This process as TemporaryNameBeside names it.
TemporaryOwner ThisTemporaryOwner();

// A temporary file lives under an exclusive lock (flock) that this process holds from its
// creation until it is placed or discarded; the lock goes with the process, however it ends.
// So a sweep that can take the lock knows the writer is gone, a stopped writer included.

/// Creates path, a name TemporaryNameBeside made, empty and locked, for a writer that fills it
/// by its name (an encoder opening it again truncates the same file).
bool HoldNewTemporary(const std::filesystem::path& path, std::error_code& error);
/// Removes a temporary of this process and gives up its lock.
void DiscardTemporary(const std::filesystem::path& path) noexcept;

/// Creates path (it must not exist; or an empty temporary HoldNewTemporary made) and writes
/// bytes to it; a temporary name stays locked until placed or discarded. On failure nothing is
/// left at path and error tells why (ENOSPC, EFBIG, EACCES, ...).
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
/// A placed temporary's lock is given up.
Placement PlaceFile(const std::filesystem::path& temporary, const std::filesystem::path& target,
                    bool replace, std::error_code& error);

/// Removes the temporary files of ours in folder whose writer is provably gone: their lock can
/// be taken. One made under another kernel (another machine writing into a shared folder)
/// must also have been left untouched for foreignIdle, in case that folder's file system keeps
/// its locks to each machine. Never by age or process id alone; a file this process holds, one
/// whose lock cannot be tried, and names of other forms stay. Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::seconds foreignIdle = std::chrono::hours(1));

}  // namespace km::platform
