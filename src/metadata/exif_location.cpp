#include "metadata/exif_location.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "metadata/exif_bytes.h"

namespace km::metadata {
namespace {

constexpr std::uint16_t kExifPointer = 0x8769, kGpsPointer = 0x8825;
constexpr std::uint16_t kGpsLatitude = 0x0002, kGpsLongitude = 0x0004;
// BodySerialNumber and LensSerialNumber (Exif 2.3), CameraSerialNumber (TIFF/EP, DNG).
constexpr std::uint16_t kSerialTags[] = {0xA431, 0xA435, 0xC62F};

std::optional<ByteOrder> OrderOf(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8) return std::nullopt;
    if (tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 42 && tiff[3] == 0) return ByteOrder::Intel;
    if (tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 42) return ByteOrder::Motorola;
    return std::nullopt;
}

struct Entry {
    std::uint16_t tag = 0, format = 0;
    std::uint32_t count = 0, value = 0;  // value: the offset when the value does not fit in 4 bytes
};

// A directory whose entries and next-directory link all lie inside the block.
struct Directory {
    std::size_t at = 0;
    std::uint16_t count = 0;
    std::size_t EntryAt(int i) const { return at + 2 + 12 * static_cast<std::size_t>(i); }
};

std::optional<Directory> DirectoryAt(std::span<const std::uint8_t> tiff, std::uint32_t at, ByteOrder order) {
    const auto count = ReadU16(tiff, at, order);
    if (!count || !FitsIn(tiff.size(), at, 2 + 12 * std::size_t{*count} + 4)) return std::nullopt;
    return Directory{at, *count};
}

Entry ReadEntry(std::span<const std::uint8_t> tiff, std::size_t at, ByteOrder order) {
    return {*ReadU16(tiff, at, order), *ReadU16(tiff, at + 2, order), *ReadU32(tiff, at + 4, order),
            *ReadU32(tiff, at + 8, order)};
}

std::optional<std::uint32_t> PointerIn(std::span<const std::uint8_t> tiff, const Directory& directory,
                                       std::uint16_t tag, ByteOrder order) {
    for (int i = 0; i < directory.count; ++i) {
        const Entry entry = ReadEntry(tiff, directory.EntryAt(i), order);
        if (entry.tag == tag) return entry.value;
    }
    return std::nullopt;
}

void Zero(std::span<std::uint8_t> tiff, std::size_t at, std::size_t size) {
    if (FitsIn(tiff.size(), at, size)) std::fill_n(tiff.begin() + static_cast<std::ptrdiff_t>(at), size, 0);
}

// A value stored outside its entry is overwritten; one inside goes with the entry.
void ZeroOutOfLineValue(std::span<std::uint8_t> tiff, const Entry& entry) {
    const std::uint64_t size = std::uint64_t{entry.count} * ExifFormatSize(entry.format);
    if (size > 4 && size <= tiff.size()) Zero(tiff, entry.value, static_cast<std::size_t>(size));
}

void ZeroDirectory(std::span<std::uint8_t> tiff, std::uint32_t at, ByteOrder order) {
    const auto directory = DirectoryAt(tiff, at, order);
    if (!directory) return;
    for (int i = 0; i < directory->count; ++i) ZeroOutOfLineValue(tiff, ReadEntry(tiff, directory->EntryAt(i), order));
    Zero(tiff, directory->at, 2 + 12 * std::size_t{directory->count} + 4);
}

// Drops the entries whose tag is chosen, keeping the others in order; the next-directory link
// moves up behind the last kept entry and the freed tail is zeroed.
template <class Chosen>
int RemoveEntries(std::span<std::uint8_t> tiff, const Directory& directory, ByteOrder order, Chosen chosen) {
    int kept = 0;
    std::vector<Entry> removed;
    for (int i = 0; i < directory.count; ++i) {
        const Entry entry = ReadEntry(tiff, directory.EntryAt(i), order);
        if (chosen(entry.tag)) {
            removed.push_back(entry);
            continue;
        }
        if (kept != i)
            std::copy_n(tiff.begin() + static_cast<std::ptrdiff_t>(directory.EntryAt(i)), 12,
                        tiff.begin() + static_cast<std::ptrdiff_t>(directory.EntryAt(kept)));
        ++kept;
    }
    if (removed.empty()) return 0;
    const std::uint32_t next = *ReadU32(tiff, directory.EntryAt(directory.count), order);
    WriteU16(tiff, directory.at, static_cast<std::uint16_t>(kept), order);
    WriteU32(tiff, directory.EntryAt(kept), next, order);
    Zero(tiff, directory.EntryAt(kept) + 4, 12 * static_cast<std::size_t>(directory.count - kept));
    for (const Entry& entry : removed) {
        if (entry.tag == kGpsPointer)
            ZeroDirectory(tiff, entry.value, order);
        else
            ZeroOutOfLineValue(tiff, entry);
    }
    return static_cast<int>(removed.size());
}

bool IsSerialTag(std::uint16_t tag) {
    return std::find(std::begin(kSerialTags), std::end(kSerialTags), tag) != std::end(kSerialTags);
}

}  // namespace

bool CarriesLocation(std::span<const std::uint8_t> tiff) {
    const auto order = OrderOf(tiff);
    if (!order) return false;
    const auto first = DirectoryAt(tiff, *ReadU32(tiff, 4, *order), *order);
    const auto gpsAt = first ? PointerIn(tiff, *first, kGpsPointer, *order) : std::nullopt;
    const auto gps = gpsAt ? DirectoryAt(tiff, *gpsAt, *order) : std::nullopt;
    if (!gps) return false;
    for (int i = 0; i < gps->count; ++i) {
        const std::uint16_t tag = ReadEntry(tiff, gps->EntryAt(i), *order).tag;
        if (tag == kGpsLatitude || tag == kGpsLongitude) return true;
    }
    return false;
}

int RemoveLocationAndSerials(std::span<std::uint8_t> tiff) {
    const auto order = OrderOf(tiff);
    if (!order) return 0;
    const auto first = DirectoryAt(tiff, *ReadU32(tiff, 4, *order), *order);
    if (!first) return 0;
    // The Exif directory is found before the first one changes under it.
    const auto exifAt = PointerIn(tiff, *first, kExifPointer, *order);
    int removed = RemoveEntries(tiff, *first, *order,
                                [](std::uint16_t tag) { return tag == kGpsPointer || IsSerialTag(tag); });
    if (const auto exif = exifAt ? DirectoryAt(tiff, *exifAt, *order) : std::nullopt)
        removed += RemoveEntries(tiff, *exif, *order, IsSerialTag);
    return removed;
}

}  // namespace km::metadata
