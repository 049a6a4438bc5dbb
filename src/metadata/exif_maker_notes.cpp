/*
 * Reads a few values from two makers' private directories into PhotoInfo. Both parsers walk a
 * TIFF-style entry table through ReadNoteEntry. It returns each entry's bytes as a span, taken
 * either from inside the 12-byte entry or from a base span at the stored offset, so reads stay
 * inside the spans given. ParseCanonMakerNote resolves offsets against the whole TIFF block,
 * corrected by a shift found in the note's footer. ParseNikonMakerNote resolves them against the
 * note's own embedded TIFF header. ISO and distance are filled only while still zero, so values
 * from standard Exif tags win.
 */
#include "metadata/exif_maker_notes.h"

#include <cstddef>
#include <optional>
#include <string>

#include "metadata/exif_bytes.h"
#include "metadata/exif_text.h"

namespace km::metadata {
namespace {

// A larger count makes the whole note be ignored.
constexpr int kMaxNoteEntries = 100;
// Each stored text is limited to this many characters.
constexpr std::size_t kNikonTextChars = 15;

struct NoteEntry {
    int tag = 0;
    std::size_t components = 0;
    std::span<const std::uint8_t> value;  // empty when its bytes lie outside the block
};

// Entry i of the directory at `directory` in `block`; values longer than four bytes lie at
// base + their offset + shift. Nothing when the entry itself or its format is bad.
std::optional<NoteEntry> ReadNoteEntry(std::span<const std::uint8_t> block, std::size_t directory,
                                       int i, std::span<const std::uint8_t> base, ByteOrder order,
                                       std::ptrdiff_t shift = 0) {
    // Entries follow a 2-byte count, 12 bytes apiece, as in a TIFF directory.
    const std::size_t entry = directory + 2 + 12 * static_cast<std::size_t>(i);
    if (!FitsIn(block.size(), entry, 12)) return std::nullopt;
    const int format = *ReadU16(block, entry + 2, order);
    const std::size_t components = *ReadU32(block, entry + 4, order);
    const std::size_t formatSize = ExifFormatSize(format);
    // An unknown format, or a count larger than the block could ever hold, ends the entry.
    if (formatSize == 0 || components > block.size()) return std::nullopt;
    NoteEntry result{*ReadU16(block, entry, order), components, {}};
    const std::size_t bytes = components * formatSize;
    // A value of four bytes or fewer is the leading `bytes` bytes of the entry's value field. A
    // count of zero gives an empty value, which callers skip.
    if (bytes <= 4) {
        result.value = block.subspan(entry + 8, bytes);
    } else {
        // The shift may push the offset below zero, and that is refused. For example, a stored
        // offset of 100 with a shift of -20 reads base bytes 80 onward.
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(*ReadU32(block, entry + 8, order)) + shift;
        if (offset >= 0 && FitsIn(base.size(), static_cast<std::size_t>(offset), bytes))
            result.value = base.subspan(static_cast<std::size_t>(offset), bytes);
    }
    // An entry is returned even when its value fell outside the base; its value is then left
    // empty.
    return result;
}

// Component `index` of a 16-bit array value, or nothing when the array is shorter.
std::optional<int> ShortAt(const NoteEntry& entry, std::size_t index, ByteOrder order) {
    // The component count is checked first, and ReadU16 also bounds the read by the value span.
    // For example, index 16 reads bytes 32 and 33.
    if (index >= entry.components) return std::nullopt;
    return ReadU16(entry.value, 2 * index, order);
}

void ApplyCanonCameraSettings(const NoteEntry& entry, PhotoInfo& info) {
    constexpr auto order = ByteOrder::Intel;
    // Codes outside 15..19 leave the ISO as it was.
    if (const auto iso = ShortAt(entry, 16, order); iso && info.isoEquivalent == 0) {
        switch (*iso) {
            case 15: info.isoEquivalent = -1; break;  // automatic
            case 16: info.isoEquivalent = 50; break;
            case 17: info.isoEquivalent = 100; break;
            case 18: info.isoEquivalent = 200; break;
            case 19: info.isoEquivalent = 400; break;
            default: break;
        }
    }
    if (const auto metering = ShortAt(entry, 17, order); metering && *metering >= 3 && *metering <= 5)
        info.meteringMode = 10 + (*metering - 3);
    if (const auto mode = ShortAt(entry, 20, order); mode && *mode <= 5)
        info.exposureProgram = 10 + *mode;
    const auto longFocal = ShortAt(entry, 23, order), shortFocal = ShortAt(entry, 24, order),
               units = ShortAt(entry, 25, order);
    // Integer division: 550 and 180 over 10 units give 55 and 18. A units value of 0 sets both
    // focal lengths to 0.
    if (longFocal && shortFocal && units) {
        info.lensMaxFocal = *units != 0 ? *longFocal / *units : 0;
        info.lensMinFocal = *units != 0 ? *shortFocal / *units : 0;
    }
}

void ApplyCanonShotInfo(const NoteEntry& entry, PhotoInfo& info) {
    constexpr auto order = ByteOrder::Intel;
    // Only when no distance is known yet; for example, 250 gives 2.5.
    if (const auto distance = ShortAt(entry, 19, order); distance && info.distance == 0)
        info.distance = *distance / 100.0;  // centimetres
    if (const auto balance = ShortAt(entry, 7, order)) {
        // Codes 0..6 become 50..56, code 16 also becomes 56, and other codes leave the light
        // source alone.
        if (*balance <= 6) info.lightSource = 50 + *balance;
        else if (*balance == 16) info.lightSource = 56;
    }
}

// Editing software that moves a Canon note keeps its value offsets as they were. The note
// ends with "II*\0" and the offset it was written at; the difference is how far its values
// moved. Read without it, such a note gives nonsense (a lens of 1-0 mm).
std::ptrdiff_t CanonValueShift(std::span<const std::uint8_t> note, std::span<const std::uint8_t> tiff) {
    constexpr std::size_t kFooterBytes = 8;
    // The shift is a difference of positions within the TIFF block, so the note must lie wholly
    // inside it.
    if (note.size() < kFooterBytes || note.data() < tiff.data() || note.data() + note.size() > tiff.data() + tiff.size())
        return 0;
    const std::span<const std::uint8_t> footer = note.last(kFooterBytes);
    if (footer[0] != 'I' || footer[1] != 'I' || footer[2] != 0x2A || footer[3] != 0) return 0;
    const auto written = ReadU32(footer, 4, ByteOrder::Intel);
    if (!written || *written >= tiff.size()) return 0;
    // For example, a note now at 1200 in the block whose footer says 1000 gives a shift of 200,
    // and every stored offset is read 200 bytes later.
    return (note.data() - tiff.data()) - static_cast<std::ptrdiff_t>(*written);
}

}  // namespace

void ParseCanonMakerNote(std::span<const std::uint8_t> note, std::span<const std::uint8_t> tiff,
                         PhotoInfo& info) {
    constexpr auto order = ByteOrder::Intel;
    const auto count = ReadU16(note, 0, order);
    // The directory begins at the note's first byte, with no header before it.
    if (!count || *count < 1 || *count > kMaxNoteEntries) return;
    const std::ptrdiff_t shift = CanonValueShift(note, tiff);
    for (int i = 0; i < *count; ++i) {
        // Entries are read from the note, but their out-of-line values come from the TIFF block at
        // the shifted offsets.
        const auto entry = ReadNoteEntry(note, 0, i, tiff, order, shift);
        // An empty value means it lay outside the block or had no components.
        if (!entry || entry->tag >= 256 || entry->value.empty()) continue;
        if (entry->tag == 1) ApplyCanonCameraSettings(*entry, info);
        else if (entry->tag == 4) ApplyCanonShotInfo(*entry, info);
        else if (entry->tag == 9) info.ownerName = ExifAnsiText(entry->value, 32);
    }
}

void ParseNikonMakerNote(std::span<const std::uint8_t> note, PhotoInfo& info) {
    // 18 bytes are needed: the 10 bytes before the inner header plus the 8-byte header itself,
    // which the unchecked offset read below depends on.
    if (note.size() < 18) return;
    // Offsets inside the note count from its own TIFF header.
    const auto inner = note.subspan(10);
    // Any first byte other than 'M' is taken as little-endian.
    const ByteOrder order = inner[0] == 'M' ? ByteOrder::Motorola : ByteOrder::Intel;
    const std::size_t directory = *ReadU32(inner, 4, order);
    const auto count = ReadU16(inner, directory, order);
    // An offset past the note makes the count read fail and ends the parse.
    if (!count || *count < 1 || *count > kMaxNoteEntries) return;
    for (int i = 0; i < *count; ++i) {
        const auto entry = ReadNoteEntry(inner, directory, i, inner, order);
        if (!entry || entry->value.empty()) continue;
        std::string* text = nullptr;
        switch (entry->tag) {
            case 2:
                // The second component holds the speed; 0 and values above 4999 are ignored, and
                // an ISO already known stays.
                if (const auto iso = ShortAt(*entry, 1, order);
                    iso && *iso >= 1 && *iso <= 4999 && info.isoEquivalent == 0)
                    info.isoEquivalent = *iso;
                break;
            case 4: text = &info.nikonQuality; break;
            case 5: text = &info.nikonWhiteBalance; break;
            case 6: text = &info.nikonSharpness; break;
            case 7: text = &info.nikonFocusMode; break;
            case 0x8D: text = &info.nikonColorMode; break;
            default: break;
        }
        // Only tags that chose a field write one; other tags leave `text` null.
        if (text) *text = ExifAnsiText(entry->value, kNikonTextChars);
    }
}

}  // namespace km::metadata
