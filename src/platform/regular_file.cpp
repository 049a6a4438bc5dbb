#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace km::platform {

int OpenRegularFileDescriptor(const std::filesystem::path& path) noexcept {
    // Looking first keeps devices from being opened at all: opening one can have effects.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

FileHandle OpenRegularFile(const std::filesystem::path& path) noexcept {
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0) return {nullptr, &std::fclose};
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return {file, &std::fclose};
}

std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::size_t maxBytes) {
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes.emplace();
        struct stat status {};
        // The size is a hint only: the file may grow or shrink while it is read.
        if (::fstat(fd, &status) == 0 && status.st_size > 0)
            bytes->reserve(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), maxBytes));
        std::uint8_t chunk[65536];
        while (bytes->size() < maxBytes) {
            const std::size_t want = std::min(sizeof chunk, maxBytes - bytes->size());
            const ssize_t got = ::read(fd, chunk, want);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                bytes.reset();
                break;
            }
            if (got == 0) break;
            bytes->insert(bytes->end(), chunk, chunk + got);
        }
    } catch (const std::bad_alloc&) {
        bytes.reset();
    }
    ::close(fd);
    return bytes;
}

FileHandle CreateRegularFile(const std::filesystem::path& path) noexcept {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return {nullptr, &std::fclose};
    // No O_TRUNC yet: whatever is found is emptied only once it proved to be a regular file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return {nullptr, &std::fclose};
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* file = nullptr;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flags >= 0 &&
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && ::ftruncate(fd, 0) == 0)
        file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return {file, &std::fclose};
}

bool CanReadRegularFile(const std::filesystem::path& path) noexcept {
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace km::platform
