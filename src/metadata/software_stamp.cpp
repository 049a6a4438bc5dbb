/*
 * Writes the program's name into an Exif block's Software tag in place, without resizing or moving
 * anything. StampSoftwareTag finds the tag through FindSoftwareEntry, which reads the block's
 * 16-bit fields through Block in the byte order named by the TIFF header. It then overwrites the
 * tag's existing value bytes with the stamp form that SoftwareStampFor picks for the room left
 * after a terminating zero.
 */
#include "metadata/software_stamp.h"

#include <algorithm>
#include <array>
#include <optional>

namespace km::metadata {
namespace {

// Index = characters available; each form is the product name cut to fit, always ending "23".
constexpr std::array<std::string_view, 13> kStampForms = {
    "",           "",          "",         "k23",        "kM23",        "kMO23",       "kMON23",
    "kMIRO23",    "kMIRON23",  "kelvaMO23", "kelvaMON23", "kelvaMIRO23", "kelvaMIRON23"};

// Byte sizes of the Exif formats 1..12.
constexpr std::array<int, 13> kFormatBytes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

constexpr std::size_t kTiffStart = 8;  // [length 2]["Exif" 0 0][TIFF header]
constexpr int kSoftwareTag = 0x0131;

struct Block {
    std::span<std::uint8_t> bytes;
    bool motorola = false;

    // The bound is written as at > size - 2, after checking size, so a large offset cannot wrap
    // around.
    std::optional<unsigned> U16(std::size_t at) const {
        if (bytes.size() < 2 || at > bytes.size() - 2) return std::nullopt;
        const unsigned a = bytes[at], b = bytes[at + 1];
        return motorola ? (a << 8 | b) : (a | b << 8);
    }
    // Offsets and counts are 32-bit in the file, but only their low half is ever used.
    std::optional<unsigned> Low16Of32(std::size_t at) const {
        if (bytes.size() < 4 || at > bytes.size() - 4) return std::nullopt;
        // The low half is in the last two bytes when big-endian and in the first two when
        // little-endian.
        return U16(motorola ? at + 2 : at);
    }
};

struct Entry {
    std::size_t at = 0;
    unsigned format = 0, count = 0;
};

// Reads IFD0's offset from TIFF header + 4, then scans its 12-byte entries (tag, format, count,
// value or offset) for the first with tag 0x0131. A directory count outside 1..256, or any entry
// before it that runs past the block, gives nothing.
std::optional<Entry> FindSoftwareEntry(const Block& block) {
    const auto ifdOffset = block.Low16Of32(kTiffStart + 4);
    if (!ifdOffset) return std::nullopt;
    const std::size_t ifd = kTiffStart + *ifdOffset;
    const auto entryCount = block.U16(ifd);
    if (!entryCount || *entryCount < 1 || *entryCount > 256) return std::nullopt;
    for (unsigned i = 0; i < *entryCount; ++i) {
        const std::size_t at = ifd + 2 + 12 * static_cast<std::size_t>(i);
        const auto tag = block.U16(at);
        const auto format = block.U16(at + 2);
        const auto count = block.Low16Of32(at + 4);
        if (!tag || !format || !count || !block.Low16Of32(at + 8)) return std::nullopt;
        if (*tag == kSoftwareTag) return Entry{at, *format, *count};
    }
    return std::nullopt;
}

}  // namespace

// Negative room gives an empty stamp; room beyond the table's last index takes the longest form,
// so 40 characters give the same 12-character stamp as 12.
std::string_view SoftwareStampFor(int characters) {
    if (characters < 0) return {};
    return kStampForms[std::min<std::size_t>(static_cast<std::size_t>(characters), kStampForms.size() - 1)];
}

bool StampSoftwareTag(std::span<std::uint8_t> section) {
    if (section.size() <= kTiffStart) return false;
    // A first header byte 'M' selects big-endian; any other byte is read little-endian.
    const Block block{section, section[kTiffStart] == 'M'};
    const auto entry = FindSoftwareEntry(block);
    // Bounding count by the section size, with format sizes of at most 8, keeps the byte length
    // below from overflowing.
    if (!entry || entry->format < 1 || entry->format > 12 || entry->count > section.size())
        return false;

    const std::size_t byteLength = std::size_t{entry->count} * kFormatBytes[entry->format];
    std::size_t valueAt = entry->at + 8;
    // Values of up to four bytes sit in the entry's own last four bytes. Longer ones lie at an
    // offset from the TIFF header, which FindSoftwareEntry has already shown to be readable, so
    // the dereference holds.
    if (byteLength > 4) {
        valueAt = kTiffStart + *block.Low16Of32(entry->at + 8);
        if (valueAt > section.size() || byteLength > section.size() - valueAt) return false;
    }
    // A count of 1 leaves room only for the terminating zero.
    if (entry->count <= 1) return false;

    const std::span<std::uint8_t> value = section.subspan(valueAt, entry->count);
    std::fill(value.begin(), value.end(), std::uint8_t{0});
    // count - 1 characters plus the zero left by the fill: for count 10, the nine-character form
    // is copied and the tenth byte stays 0.
    const std::string_view stamp = SoftwareStampFor(static_cast<int>(entry->count) - 1);
    std::copy(stamp.begin(), stamp.end(), value.begin());
    return true;
}

}  // namespace km::metadata
