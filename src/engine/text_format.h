// printf-style formatting of the program's own format texts ("[%d / %d] (%d%%) in progress..").
#pragma once
#include <charconv>
#include <cstdint>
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

/// Pixels as megapixels with at most two decimals and a '.', whatever the locale: "300", "0.25".
inline std::string FormatMegapixels(std::int64_t pixels) {
    const std::int64_t hundredths = (pixels + 5'000) / 10'000;
    std::string text = std::to_string(hundredths / 100);
    if (const std::int64_t fraction = hundredths % 100; fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

}  // namespace km::engine
