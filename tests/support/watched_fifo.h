// A FIFO that lets go of whoever opens it for reading: a watcher opens and closes its writing
// end, so a reader that would wait for ever sees an empty file instead, and is counted. Code
// that should never open the FIFO then fails a check rather than hanging the tests.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace km::test {

class WatchedFifo {
public:
    /// Makes the FIFO (its folder too) and starts watching; Made() tells whether that worked.
    explicit WatchedFifo(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::create_directories(path_.parent_path());
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (made_) watcher_ = std::thread([this] { Watch(); });
    }
    ~WatchedFifo() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool Made() const { return made_; }
    const std::filesystem::path& Path() const { return path_; }
    /// True once anyone had the FIFO open for reading.
    bool WasOpenedForReading() const { return opened_; }

private:
    void Watch() {
        while (!stop_) {
            // Without a reader this open fails at once (ENXIO) and nothing happens.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // Code under test may have put a file in the FIFO's place: that is no reader.
                struct stat status {};
                if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::filesystem::path path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

}  // namespace km::test
