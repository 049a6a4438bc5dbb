// File permissions in tests: root writes read-only files anyway, so a check that needs them
// to hold runs in a child process that has first become the unprivileged user "nobody".
#pragma once
#include <grp.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "support/child_process.h"

namespace km::test {

struct ChildResult {
    int status = 0;    // what check returned
    std::string text;  // what check put in its text, for the failure message
};

/// Runs check in a child process without root's rights; nothing when no such child could be
/// started (the caller skips the test).
inline std::optional<ChildResult> RunWithoutPrivileges(const std::function<int(std::string& text)>& check) {
    const auto output = RunInChildProcess([&] {
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            ::_exit(1);
        std::string text;
        const int status = check(text);
        return std::to_string(status) + "\n" + text;
    });
    if (!output) return std::nullopt;
    const std::size_t end = output->find('\n');
    return ChildResult{std::stoi(output->substr(0, end)), output->substr(end + 1)};
}

}  // namespace km::test
