// printf-style formatting of the program's own format texts ("[%d / %d] (%d%%) in progress..").
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace km::engine {

/// The program's version as the captions print it with "%1.1f".
inline constexpr double kProgramVersion = 2.3;

/// Formats with a format text of our own (never one that came from outside the program).
template <typename... Args>
std::string FormatText(std::string_view format, Args... args) {
    const std::string fmt(format);
    const int length = std::snprintf(nullptr, 0, fmt.c_str(), args...);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt.c_str(), args...);
    return out;
}

}  // namespace km::engine
