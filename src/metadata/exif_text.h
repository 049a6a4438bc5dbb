// Texts inside an Exif block: plain ANSI values, the UserComment with its character-code
// prefix, and the JPEG comment section.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace km::metadata {

/// UTF-8 of ANSI bytes up to the first zero byte (or the end), cut to maxChars characters
/// (UTF-16 units, never splitting a pair).
std::string ExifAnsiText(std::span<const std::uint8_t> bytes, std::size_t maxChars);

/// UTF-8 text cut to maxChars UTF-16 units, never splitting a surrogate pair.
std::string LimitUtf16Units(const std::string& utf8, std::size_t maxChars);

/// The text of a UserComment value ("ASCII", "UNICODE" or any other 8-byte code, whose
/// trailing spaces were already cut), at most 199 characters; "" when it holds none.
std::string DecodeUserComment(std::span<const std::uint8_t> value);

}  // namespace km::metadata
