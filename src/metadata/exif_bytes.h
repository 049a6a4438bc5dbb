// Checked reads and writes of 16- and 32-bit values in an Exif block's byte order.
// Offsets come from the file, so each check compares with size - n, never offset + n.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "metadata/exif_parser.h"

namespace km::metadata {

/// True when n bytes starting at offset lie inside a block of the given size.
constexpr bool FitsIn(std::size_t size, std::size_t offset, std::size_t n) {
    return n <= size && offset <= size - n;
}

/// The 16-bit value at offset, or nothing when it would run past the end.
inline std::optional<std::uint16_t> ReadU16(std::span<const std::uint8_t> data,
                                            std::size_t offset, ByteOrder order) {
    if (!FitsIn(data.size(), offset, 2)) return std::nullopt;
    const unsigned a = data[offset], b = data[offset + 1];
    return static_cast<std::uint16_t>(order == ByteOrder::Intel ? a | b << 8 : a << 8 | b);
}

/// The 32-bit value at offset, or nothing when it would run past the end.
inline std::optional<std::uint32_t> ReadU32(std::span<const std::uint8_t> data,
                                            std::size_t offset, ByteOrder order) {
    if (!FitsIn(data.size(), offset, 4)) return std::nullopt;
    const std::uint32_t a = data[offset], b = data[offset + 1], c = data[offset + 2],
                        d = data[offset + 3];
    return order == ByteOrder::Intel ? a | b << 8 | c << 16 | d << 24
                                     : a << 24 | b << 16 | c << 8 | d;
}

/// Writes a 16-bit value at offset; false, with nothing written, when it does not fit.
inline bool WriteU16(std::span<std::uint8_t> data, std::size_t offset, std::uint16_t value,
                     ByteOrder order) {
    if (!FitsIn(data.size(), offset, 2)) return false;
    const auto low = static_cast<std::uint8_t>(value), high = static_cast<std::uint8_t>(value >> 8);
    data[offset] = order == ByteOrder::Intel ? low : high;
    data[offset + 1] = order == ByteOrder::Intel ? high : low;
    return true;
}

/// Writes a 32-bit value at offset; false, with nothing written, when it does not fit.
inline bool WriteU32(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value,
                     ByteOrder order) {
    if (!FitsIn(data.size(), offset, 4)) return false;
    for (int i = 0; i < 4; ++i) {
        const int shift = order == ByteOrder::Intel ? 8 * i : 8 * (3 - i);
        data[offset + i] = static_cast<std::uint8_t>(value >> shift);
    }
    return true;
}

/// Bytes per component of Exif formats 1..12; 0 for any other format.
constexpr std::size_t ExifFormatSize(int format) {
    constexpr std::size_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return format >= 1 && format <= 12 ? kSizes[format] : 0;
}

}  // namespace km::metadata
