#include "platform/file_placement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

bool ProcessRuns(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%.*s%ld-%016llx", static_cast<int>(kTemporaryTag.size()),
                  kTemporaryTag.data(), static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(RandomWord()));
    std::string name = path.filename().string();
    // A long result name still leaves room for the suffix within one name's byte limit.
    const std::size_t room = kMaxNameBytes - 1 - std::char_traits<char>::length(suffix);
    if (name.size() > room) name.resize(room);
    return path.parent_path() / ("." + name + suffix);
}

std::optional<long> TemporaryNameOwner(std::string_view fileName) {
    if (fileName.empty() || fileName.front() != '.') return std::nullopt;
    const std::size_t tag = fileName.rfind(kTemporaryTag);
    if (tag == std::string_view::npos || tag == 0) return std::nullopt;
    const std::string_view rest = fileName.substr(tag + kTemporaryTag.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view pid = rest.substr(0, dash), random = rest.substr(dash + 1);
    if (!AllDigits(pid, 10) || pid.size() > 9 || random.size() != kHexDigits || !AllDigits(random, 16))
        return std::nullopt;
    return std::stol(std::string(pid));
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = LastError();
        return false;
    }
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
    if (::close(fd) != 0 && !error && !stopped) error = LastError();
    if (error || stopped) ::unlink(path.c_str());
    return !error && !stopped;
}

Placement PlaceFile(const std::filesystem::path& temporary, const std::filesystem::path& target, bool replace,
                    std::error_code& error) {
    error.clear();
    if (replace) {
        if (::rename(temporary.c_str(), target.c_str()) == 0) return Placement::Placed;
        error = LastError();
        return Placement::Failed;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Placement::Placed;
    if (errno == EEXIST) return Placement::NameTaken;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return PlaceByLink(temporary, target, error);
    error = LastError();
    return Placement::Failed;
}

int RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds idle) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return 0;
    const long self = static_cast<long>(::getpid());
    const auto now = std::filesystem::file_time_type::clock::now();
    int removed = 0;
    for (const std::filesystem::directory_entry& entry : it) {
        const std::optional<long> owner = TemporaryNameOwner(entry.path().filename().string());
        if (!owner || *owner == self || !entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        const auto written = entry.last_write_time(error);
        const bool untouched = !error && now - written > idle;
        if (!untouched && ProcessRuns(*owner)) continue;
        if (std::filesystem::remove(entry.path(), error)) ++removed;
    }
    return removed;
}

}  // namespace km::platform
