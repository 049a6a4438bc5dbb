#include "platform/file_placement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace km::platform {
namespace {

constexpr std::string_view kTemporaryTag = ".kmtmp-";
constexpr std::size_t kHexDigits = 16;
constexpr std::size_t kMaxNameBytes = 255;

std::error_code LastError() { return {errno, std::generic_category()}; }

std::uint64_t RandomWord() {
    // Seeded per thread: two threads (or two processes) never share a sequence.
    thread_local std::mt19937_64 random{std::random_device{}() ^
                                        std::hash<std::thread::id>{}(std::this_thread::get_id())};
    return random();
}

bool AllDigits(std::string_view text, int base) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f');
        if (!digit && !(base == 16 && hex)) return false;
    }
    return true;
}

// The running kernel instance: processes that share it share its file locks, whatever their
// PID namespace. Its boot id, else the host name, folded to 8 hex digits.
const std::string& KernelTag() {
    static const std::string tag = [] {
        std::string identity;
        std::ifstream bootId("/proc/sys/kernel/random/boot_id");
        std::getline(bootId, identity);
        if (identity.empty()) {
            char host[256] = {};
            ::gethostname(host, sizeof host - 1);
            identity = host;
        }
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (const char c : identity) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", hash);
        return std::string(hex);
    }();
    return tag;
}

// The temporaries this process holds, each by its open, locked descriptor.
struct HeldTemporaries {
    std::mutex mutex;
    std::map<std::string, int> files;
};
HeldTemporaries& Held() {
    static HeldTemporaries held;
    return held;
}

int HeldDescriptor(const std::filesystem::path& path) {
    HeldTemporaries& held = Held();
    const std::lock_guard lock(held.mutex);
    const auto found = held.files.find(path.string());
    return found == held.files.end() ? -1 : found->second;
}

void Release(const std::filesystem::path& path) noexcept {
    HeldTemporaries& held = Held();
    const std::lock_guard lock(held.mutex);
    const auto found = held.files.find(path.string());
    if (found == held.files.end()) return;
    ::close(found->second);
    held.files.erase(found);
}

bool IsTemporaryName(const std::filesystem::path& path) {
    return TemporaryNameOwner(path.filename().string()).has_value();
}

// Creates the temporary and takes its lock. A sweep may remove the new file in the moment
// before the lock is taken; it unlinks while it holds the lock, so once ours is taken a file
// without a name shows that, and it is made again.
int CreateLocked(const std::filesystem::path& path, std::error_code& error) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = LastError();
            return -1;
        }
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A file system without locks leaves the file unlocked: no sweep can take a lock there
        // either, so none removes it.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            HeldTemporaries& held = Held();
            const std::lock_guard lock(held.mutex);
            held.files[path.string()] = fd;
            return fd;
        }
        ::close(fd);
    }
    error = std::make_error_code(std::errc::resource_unavailable_try_again);
    return -1;
}

// For file systems without hard links: the name is reserved by exclusive creation, then our
// complete file replaces the empty reservation.
Placement PlaceByReservation(const std::filesystem::path& temporary, const std::filesystem::path& target,
                             std::error_code& error) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return Placement::NameTaken;
        error = LastError();
        return Placement::Failed;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = LastError();
        ::unlink(target.c_str());
        return Placement::Failed;
    }
    return Placement::Placed;
}

Placement PlaceByLink(const std::filesystem::path& temporary, const std::filesystem::path& target,
                      std::error_code& error) {
    if (::link(temporary.c_str(), target.c_str()) != 0) {
        if (errno == EEXIST) return Placement::NameTaken;
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) return PlaceByReservation(temporary, target, error);
        error = LastError();
        return Placement::Failed;
    }
    ::unlink(temporary.c_str());
    return Placement::Placed;
}

}  // namespace

std::filesystem::path TemporaryNameBeside(const std::filesystem::path& path) {
    char suffix[80];
    std::snprintf(suffix, sizeof suffix, "%.*s%s-%ld-%016llx", static_cast<int>(kTemporaryTag.size()),
                  kTemporaryTag.data(), KernelTag().c_str(), static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(RandomWord()));
    std::string name = path.filename().string();
    // A long result name still leaves room for the suffix within one name's byte limit.
    const std::size_t room = kMaxNameBytes - 1 - std::char_traits<char>::length(suffix);
    if (name.size() > room) name.resize(room);
    return path.parent_path() / ("." + name + suffix);
}

std::optional<TemporaryOwner> TemporaryNameOwner(std::string_view fileName) {
    if (fileName.empty() || fileName.front() != '.') return std::nullopt;
    const std::size_t tag = fileName.rfind(kTemporaryTag);
    if (tag == std::string_view::npos || tag == 0) return std::nullopt;
    const std::string_view rest = fileName.substr(tag + kTemporaryTag.size());
    const std::size_t first = rest.find('-'), second = rest.find('-', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
    const std::string_view kernel = rest.substr(0, first), pid = rest.substr(first + 1, second - first - 1),
                           random = rest.substr(second + 1);
    if (kernel.size() != 8 || !AllDigits(kernel, 16) || !AllDigits(pid, 10) || pid.size() > 9 ||
        random.size() != kHexDigits || !AllDigits(random, 16))
        return std::nullopt;
    return TemporaryOwner{std::string(kernel), std::stol(std::string(pid))};
}

TemporaryOwner ThisTemporaryOwner() { return {KernelTag(), static_cast<long>(::getpid())}; }

bool HoldNewTemporary(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    return CreateLocked(path, error) >= 0;
}

void DiscardTemporary(const std::filesystem::path& path) noexcept {
    ::unlink(path.c_str());
    Release(path);
}

bool WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::error_code& error) {
    const std::span<const std::uint8_t> pieces[] = {bytes};
    return WriteNewFile(path, pieces, error);
}

bool WriteNewFile(const std::filesystem::path& path, std::span<const std::span<const std::uint8_t>> pieces,
                  std::error_code& error, const CancelToken& cancel) {
    // Small enough that a stop is seen within milliseconds, large enough to cost nothing.
    constexpr std::size_t kChunk = std::size_t{4} << 20;
    error.clear();
    // A temporary is written under its lock, which stays until it is placed or discarded.
    const bool temporary = IsTemporaryName(path);
    int fd = temporary ? HeldDescriptor(path) : -1;
    if (fd >= 0) {
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
            error = LastError();
            DiscardTemporary(path);
            return false;
        }
    } else if (temporary) {
        fd = CreateLocked(path, error);
    } else {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) error = LastError();
    }
    if (fd < 0) return false;
    bool stopped = false;
    for (const std::span<const std::uint8_t> bytes : pieces) {
        std::size_t written = 0;
        while (!error && written < bytes.size()) {
            if (cancel.Requested()) {
                stopped = true;
                break;
            }
            const ssize_t n = ::write(fd, bytes.data() + written, std::min(kChunk, bytes.size() - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 ? LastError() : std::make_error_code(std::errc::no_space_on_device);
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        if (error || stopped) break;
    }
    if (temporary) {
        // Closing a copy reports what a network file system could only tell at close, while
        // the descriptor that holds the lock stays open.
        const int copy = ::dup(fd);
        if ((copy < 0 || ::close(copy) != 0) && !error && !stopped) error = LastError();
        if (error || stopped) DiscardTemporary(path);
    } else {
        if (::close(fd) != 0 && !error && !stopped) error = LastError();
        if (error || stopped) ::unlink(path.c_str());
    }
    return !error && !stopped;
}

Placement PlaceFile(const std::filesystem::path& temporary, const std::filesystem::path& target, bool replace,
                    std::error_code& error) {
    error.clear();
    Placement placement = Placement::Failed;
    if (replace) {
        if (::rename(temporary.c_str(), target.c_str()) == 0) {
            placement = Placement::Placed;
        } else {
            error = LastError();
        }
    } else if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        placement = Placement::Placed;
    } else if (errno == EEXIST) {
        placement = Placement::NameTaken;
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        placement = PlaceByLink(temporary, target, error);
    } else {
        error = LastError();
    }
    if (placement == Placement::Placed) Release(temporary);
    return placement;
}

int RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds foreignIdle) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return 0;
    int removed = 0;
    for (const std::filesystem::directory_entry& entry : it) {
        const std::filesystem::path path = entry.path();
        const std::optional<TemporaryOwner> owner = TemporaryNameOwner(path.filename().string());
        if (!owner || HeldDescriptor(path) >= 0) continue;
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // The writer's lock is the proof that it lives, wherever it runs and however it is paused.
        bool dead = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (dead && owner->kernel != KernelTag()) {
            const auto idle = std::chrono::seconds(::time(nullptr) - info.st_mtime);
            dead = idle >= foreignIdle;
        }
        // Still the file that was tried (names are never reused, but a link could be).
        struct stat named {};
        if (dead && ::lstat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev && named.st_ino == info.st_ino &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace km::platform
