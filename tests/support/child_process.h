// Runs code that might block for ever (a FIFO opened for reading, a folder loop) in a child
// process, so that a hang becomes a failed check instead of a stuck test run.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace km::test {

/// The text that body returns in a child process, or nothing when the child has not
/// finished within limit (it is then killed) or did not end normally. The limit only
/// guards against a hang; it is no speed target.
inline std::optional<std::string> RunInChildProcess(const std::function<std::string()>& body,
                                                    std::chrono::seconds limit = std::chrono::seconds(30)) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string text = body();
        for (std::size_t written = 0; written < text.size();) {
            const ssize_t n = ::write(pipeEnds[1], text.data() + written, text.size() - written);
            if (n <= 0) ::_exit(2);
            written += static_cast<std::size_t>(n);
        }
        ::_exit(0);  // no destructors or exit handlers of the parent's state
    }
    ::close(pipeEnds[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    bool finished = false;
    while (!finished) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{pipeEnds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) break;
        char buffer[4096];
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        finished = n == 0;
        if (n < 0 && errno != EINTR) break;
    }
    ::close(pipeEnds[0]);
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

/// Limits the calling process's address space to bytes in all (RLIMIT_AS): an allocation that
/// would go beyond fails instead. Call it in a child process only. False when it could not be set.
inline bool LimitAddressSpace(std::size_t bytes) {
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

/// The address space the calling process uses now, in bytes (0 when it cannot be read).
inline std::size_t AddressSpaceInUse() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace km::test
