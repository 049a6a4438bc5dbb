/*
 * Finds and removes the parts of a raw TIFF/Exif block that can reveal a place or a camera: GPS
 * directories, serial-number tags, the maker note and the thumbnail's own metadata segments. All
 * work is done on byte offsets inside the given span. FindDirectories reads the byte order from
 * the header, then locates IFD0, the Exif directory through its pointer entry, and IFD1 through
 * IFD0's next link; both the finder and the remover start from that result. FindIn scans those
 * directories and then recurses, to a bounded depth, into the Exif segments of the embedded
 * thumbnail JPEG. RemoveEntries compacts directories in place and zeroes what the dropped entries
 * pointed at, so the block never changes length.
 */
#include "metadata/exif_location.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "metadata/exif_bytes.h"

namespace km::metadata {
namespace {

constexpr std::uint16_t kExifPointer = 0x8769, kGpsPointer = 0x8825, kMakerNote = 0x927C;
// A GPS directory whose only entry is this version tag counts as telling no place (see
// GpsTellsAPlace).
constexpr std::uint16_t kGpsVersion = 0x0000;
constexpr std::uint16_t kThumbnailOffset = 0x0201, kThumbnailLength = 0x0202;
// BodySerialNumber and LensSerialNumber (Exif 2.3), CameraSerialNumber (TIFF/EP, DNG).
constexpr std::uint16_t kSerialTags[] = {0xA431, 0xA435, 0xC62F};

// Eight bytes are needed: the byte-order mark and 42, then the 4-byte first-directory offset that
// FindDirectories dereferences without a further check. "II" means little-endian and "MM"
// big-endian, with 42 read in that order; any other start gives nothing.
std::optional<ByteOrder> OrderOf(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8) return std::nullopt;
    if (tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 42 && tiff[3] == 0) return ByteOrder::Intel;
    if (tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 42) return ByteOrder::Motorola;
    return std::nullopt;
}

// One raw 12-byte directory entry. The last four bytes are always read as a 32-bit number,
// whatever the entry's format is.
struct Entry {
    std::uint16_t tag = 0, format = 0;
    std::uint32_t count = 0, value = 0;  // value: the offset when the value does not fit in 4 bytes
};

// A directory whose entries and next-directory link all lie inside the block.
struct Directory {
    // Offset of the directory's 2-byte entry count within the block.
    std::size_t at = 0;
    std::uint16_t count = 0;
    // Entries follow the count at 12 bytes each, so EntryAt(count) is where the next-directory
    // link lies. For example, a directory at 8 with 3 entries has its link at 8 + 2 + 36 = 46.
    std::size_t EntryAt(int i) const { return at + 2 + 12 * static_cast<std::size_t>(i); }
};

// The count, every entry and the 4-byte link must all fit inside the block. Because of this, later
// unchecked reads of EntryAt(i) for i <= count are always inside. A count of 0 still gives a
// 6-byte directory.
std::optional<Directory> DirectoryAt(std::span<const std::uint8_t> tiff, std::uint32_t at, ByteOrder order) {
    const auto count = ReadU16(tiff, at, order);
    if (!count || !FitsIn(tiff.size(), at, 2 + 12 * std::size_t{*count} + 4)) return std::nullopt;
    return Directory{at, *count};
}

// The dereferences rely on `at` coming from a Directory that DirectoryAt accepted.
Entry ReadEntry(std::span<const std::uint8_t> tiff, std::size_t at, ByteOrder order) {
    return {*ReadU16(tiff, at, order), *ReadU16(tiff, at + 2, order), *ReadU32(tiff, at + 4, order),
            *ReadU32(tiff, at + 8, order)};
}

// Returns the value field of the first entry carrying the tag, read as an offset whatever its
// format; later duplicates are not seen.
std::optional<std::uint32_t> PointerIn(std::span<const std::uint8_t> tiff, const Directory& directory,
                                       std::uint16_t tag, ByteOrder order) {
    for (int i = 0; i < directory.count; ++i) {
        const Entry entry = ReadEntry(tiff, directory.EntryAt(i), order);
        if (entry.tag == tag) return entry.value;
    }
    return std::nullopt;
}

// A range that does not fit whole is left untouched rather than zeroed in part.
void Zero(std::span<std::uint8_t> tiff, std::size_t at, std::size_t size) {
    if (FitsIn(tiff.size(), at, size)) std::fill_n(tiff.begin() + static_cast<std::ptrdiff_t>(at), size, 0);
}

// A value stored outside its entry is overwritten; one inside goes with the entry.
void ZeroOutOfLineValue(std::span<std::uint8_t> tiff, const Entry& entry) {
    // Computed in 64 bits so that a huge count cannot wrap. For example, 10 rationals of 8 bytes
    // give 80 bytes at entry.value. Values of 4 bytes or fewer sit inside the entry and are
    // cleared along with it.
    const std::uint64_t size = std::uint64_t{entry.count} * ExifFormatSize(entry.format);
    // The `size <= tiff.size()` test keeps the cast to size_t lossless; Zero then checks the exact
    // range.
    if (size > 4 && size <= tiff.size()) Zero(tiff, entry.value, static_cast<std::size_t>(size));
}

// Values are zeroed before the entries themselves, because zeroing the entries erases the offsets
// that locate the values. A directory that cannot be read whole is left as it is.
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
    // `kept` is the write slot. Since kept <= i, moving an entry down never overwrites one that is
    // still to be read.
    int kept = 0;
    // Removed entries are copied out, because their slots may be overwritten by later kept entries
    // before their values are zeroed.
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
    // With nothing chosen, the count, link and bytes stay as they were.
    if (removed.empty()) return 0;
    // The link is read at the old end before anything can overwrite it. For example, with 5
    // entries and 2 removed, the link moves from EntryAt(5) to EntryAt(3).
    const std::uint32_t next = *ReadU32(tiff, directory.EntryAt(directory.count), order);
    WriteU16(tiff, directory.at, static_cast<std::uint16_t>(kept), order);
    WriteU32(tiff, directory.EntryAt(kept), next, order);
    // From just after the moved link to the old link's end is exactly 12 bytes per removed entry,
    // so the whole freed tail is cleared.
    Zero(tiff, directory.EntryAt(kept) + 4, 12 * static_cast<std::size_t>(directory.count - kept));
    // The target of a GPS pointer is a whole directory and is wiped entry by entry; every other
    // removed entry loses only its out-of-line value.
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

// The directories of a block: IFD0, the Exif directory and IFD1, each when it can be read whole.
struct Directories {
    // Meaningful only when FindDirectories returned a value.
    ByteOrder order = ByteOrder::Intel;
    // Each is empty when its link is absent or its directory does not fit. An empty `first` leaves
    // the other two empty as well.
    std::optional<Directory> first, exif, thumbnail;
};

// Returns nothing only for a bad header. An unreadable IFD0 still yields a result with the order
// set and every directory empty.
std::optional<Directories> FindDirectories(std::span<const std::uint8_t> tiff) {
    const auto order = OrderOf(tiff);
    if (!order) return std::nullopt;
    Directories found;
    found.order = *order;
    found.first = DirectoryAt(tiff, *ReadU32(tiff, 4, *order), *order);
    if (!found.first) return found;
    if (const auto exifAt = PointerIn(tiff, *found.first, kExifPointer, *order))
        found.exif = DirectoryAt(tiff, *exifAt, *order);
    // A link of zero means there is no IFD1.
    const auto next = ReadU32(tiff, found.first->EntryAt(found.first->count), *order);
    if (next && *next != 0) found.thumbnail = DirectoryAt(tiff, *next, *order);
    return found;
}

// The thumbnail picture's place in the block, when IFD1 names one that lies inside.
std::optional<std::pair<std::size_t, std::size_t>> ThumbnailIn(std::span<const std::uint8_t> tiff,
                                                               const Directories& d) {
    if (!d.thumbnail) return std::nullopt;
    std::optional<std::uint32_t> offset, length;
    // A later duplicate of the offset or length tag overrides an earlier one.
    for (int i = 0; i < d.thumbnail->count; ++i) {
        const Entry entry = ReadEntry(tiff, d.thumbnail->EntryAt(i), d.order);
        // Only single-component SHORT (3) or LONG (4) entries are taken as the offset or length.
        if (entry.count != 1 || (entry.format != 3 && entry.format != 4)) continue;
        // A short value sits in the first two bytes of the entry's value field.
        const std::uint32_t value = entry.format == 3 ? *ReadU16(tiff, d.thumbnail->EntryAt(i) + 8, d.order) : entry.value;
        if (entry.tag == kThumbnailOffset) offset = value;
        if (entry.tag == kThumbnailLength) length = value;
    }
    // Lengths under 4 are refused, matching the four bytes SegmentsBeforeScan needs before it
    // reads anything.
    if (!offset || !length || *length < 4 || !FitsIn(tiff.size(), *offset, *length)) return std::nullopt;
    return std::pair<std::size_t, std::size_t>{*offset, *length};
}

// A GPS directory tells a place when it holds anything beside its version number.
bool GpsTellsAPlace(std::span<const std::uint8_t> tiff, std::uint32_t at, ByteOrder order) {
    // An unreadable directory, or one with no entries, tells no place.
    const auto gps = DirectoryAt(tiff, at, order);
    if (!gps) return false;
    for (int i = 0; i < gps->count; ++i)
        if (ReadEntry(tiff, gps->EntryAt(i), order).tag != kGpsVersion) return true;
    return false;
}

// The marker segments of a JPEG before its scan, as (marker, offset, whole size); nothing when
// they do not lie whole inside.
struct Segment {
    std::uint8_t marker = 0;
    std::size_t at = 0, size = 0;
};
// Walks from just after the start marker FF D8. Each length field counts itself but not the 2
// marker bytes, so a segment's whole size is 2 + length; for example, FF E1 00 10 gives an 18-byte
// segment. The walk stops at the scan (DA) or end (D9) marker.
std::optional<std::vector<Segment>> SegmentsBeforeScan(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    std::vector<Segment> segments;
    for (std::size_t at = 2;;) {
        // A marker must follow the previous segment directly; fill bytes or a truncated header
        // make the whole walk give nothing.
        if (!FitsIn(jpeg.size(), at, 4) || jpeg[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xDA || marker == 0xD9) return segments;
        const std::size_t size = 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
        // A length field under 2 cannot cover itself and ends the walk.
        if (size < 4 || !FitsIn(jpeg.size(), at, size)) return std::nullopt;
        segments.push_back({marker, at, size});
        at += size;
    }
}

// APP1 to APP15; APP0 (0xE0) is kept.
bool IsMetadataSegment(std::uint8_t marker) { return marker >= 0xE1 && marker <= 0xEF; }

// FindIn and FindInThumbnail call each other, one level of thumbnail per round.
int FindIn(std::span<const std::uint8_t> tiff, int depth);

// What the thumbnail's own Exif block holds.
int FindInThumbnail(std::span<const std::uint8_t> jpeg, int depth) {
    const auto segments = SegmentsBeforeScan(jpeg);
    if (!segments) return 0;
    int kinds = 0;
    for (const Segment& s : *segments) {
        constexpr std::size_t kHead = 4 + 6;  // marker, length, "Exif\0\0"
        // Only APP1 segments with the Exif identifier and at least an 8-byte TIFF header after it
        // are searched; the TIFF block begins 10 bytes into the segment.
        if (s.marker != 0xE1 || s.size < kHead + 8 || std::memcmp(jpeg.data() + s.at + 4, "Exif\0\0", 6) != 0)
            continue;
        kinds |= FindIn(jpeg.subspan(s.at + kHead, s.size - kHead), depth + 1);
    }
    return kinds;
}

// The top block has depth 0. Thumbnails nested inside thumbnails are read up to depth 2, and a
// block at depth 3 counts for nothing.
int FindIn(std::span<const std::uint8_t> tiff, int depth) {
    const auto d = FindDirectories(tiff);
    if (!d || depth > 2) return 0;
    int kinds = 0;
    // All three directories are scanned alike, so a GPS pointer or serial tag counts wherever it
    // appears. The results are ORed together as kLocationGps and kLocationSerials bits.
    for (const auto* directory : {&d->first, &d->exif, &d->thumbnail}) {
        if (!*directory) continue;
        for (int i = 0; i < (*directory)->count; ++i) {
            const Entry entry = ReadEntry(tiff, (*directory)->EntryAt(i), d->order);
            if (entry.tag == kGpsPointer && GpsTellsAPlace(tiff, entry.value, d->order)) kinds |= kLocationGps;
            if (IsSerialTag(entry.tag)) kinds |= kLocationSerials;
        }
    }
    if (const auto thumbnail = ThumbnailIn(tiff, *d))
        kinds |= FindInThumbnail(tiff.subspan(thumbnail->first, thumbnail->second), depth);
    return kinds;
}

// Drops the thumbnail's APP1-APP15 segments, moving what follows up over them; the freed
// tail is zeroed, so the thumbnail keeps its length and stays a whole picture.
int StripThumbnailMetadata(std::span<std::uint8_t> jpeg) {
    const auto segments = SegmentsBeforeScan(jpeg);
    if (!segments) return 0;
    int removed = 0;
    // `write` is where the next kept segment goes. `read` ends up just past the last segment, at
    // the scan marker.
    std::size_t write = 2, read = 2;
    for (const Segment& s : *segments) {
        if (IsMetadataSegment(s.marker)) {
            ++removed;
        } else {
            // memmove is used because a kept segment may overlap its new place.
            std::memmove(jpeg.data() + write, jpeg.data() + s.at, s.size);
            write += s.size;
        }
        read = s.at + s.size;
    }
    if (removed == 0) return 0;
    // The scan marker and everything after it move up by read - write bytes. For example, removing
    // a 40-byte APP1 from a 1000-byte thumbnail shifts the rest 40 bytes earlier and zeroes the
    // final 40 bytes.
    std::memmove(jpeg.data() + write, jpeg.data() + read, jpeg.size() - read);
    std::fill(jpeg.begin() + static_cast<std::ptrdiff_t>(write + jpeg.size() - read), jpeg.end(), 0);
    return removed;
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// The top-level block starts the depth count at 0.
int FindLocationInExif(std::span<const std::uint8_t> tiff) { return FindIn(tiff, 0); }

// Serial numbers alone do not count here; only the GPS bit is tested.
bool CarriesLocation(std::span<const std::uint8_t> tiff) { return (FindLocationInExif(tiff) & kLocationGps) != 0; }

int LocationKindOfKey(std::string_view key) {
    // The last part of the key names the tag; XMP structures name their fields after a '/'.
    const std::size_t cut = key.find_last_of("./:");
    // For example, "Xmp.exif.GPSLatitude" gives "GPSLatitude", and a key without '.', '/' or ':'
    // is its own name.
    const std::string_view name = cut == std::string_view::npos ? key : key.substr(cut + 1);
    // Every GPSInfo key but the version counts as a position.
    if (StartsWith(key, "Exif.GPSInfo.")) return name == "GPSVersionID" ? 0 : kLocationGps;
    if (StartsWith(key, "Xmp.exif.GPS")) return name == "GPSVersionID" ? 0 : kLocationGps;
    // Tested before the family lists, so it applies to every prefix. "Exif.Photo.BodySerialNumber"
    // counts; a name ending in "SerialNumberFormat" does not.
    if (name.find("SerialNumber") != std::string_view::npos && !EndsWith(name, "Format")) return kLocationSerials;
    // Panasonic's place tags, by name or by number where the library has no name for them.
    if (StartsWith(key, "Exif.Panasonic.")) {
        // The hex names are matched literally as written.
        for (const std::string_view place : {"City", "City2", "State", "Country", "Landmark", "Location", "0x0069",
                                             "0x006b", "0x006d", "0x006f", "0x006e"})
            if (name == place) return kLocationPlaces;
        return 0;
    }
    if (StartsWith(key, "Iptc.Application2.")) {
        for (const std::string_view place : {"City", "SubLocation", "ProvinceState", "CountryName", "CountryCode",
                                             "LocationName", "LocationCode"})
            if (name == place) return kLocationPlaces;
        return 0;
    }
    // Place names are matched on the last part alone, whatever namespace or structure they sit in.
    if (StartsWith(key, "Xmp.")) {
        for (const std::string_view place : {"City", "State", "Country", "CountryCode", "CountryName", "Location",
                                             "Sublocation", "ProvinceState", "WorldRegion", "LocationName"})
            if (name == place) return kLocationPlaces;
        // Suffix matching catches coordinate fields inside XMP structures that the "Xmp.exif.GPS"
        // test above did not.
        if (EndsWith(name, "GPSLatitude") || EndsWith(name, "GPSLongitude") || EndsWith(name, "GPSAltitude"))
            return kLocationGps;
    }
    return 0;
}

int RemoveLocationAndSerials(std::span<std::uint8_t> tiff) {
    // Every directory is found before any changes under it.
    const auto d = FindDirectories(tiff);
    // Nothing is removed when the header is bad or IFD0 cannot be read.
    if (!d || !d->first) return 0;
    // The thumbnail's place is read before IFD1 is compacted, since compaction moves and zeroes
    // its entries.
    const auto thumbnail = ThumbnailIn(tiff, *d);
    int removed = RemoveEntries(tiff, *d->first, d->order,
                                [](std::uint16_t tag) { return tag == kGpsPointer || IsSerialTag(tag); });
    if (d->exif)
        removed += RemoveEntries(tiff, *d->exif, d->order, [](std::uint16_t tag) {
            // The maker note is dropped from the Exif directory only.
            return tag == kGpsPointer || tag == kMakerNote || IsSerialTag(tag);
        });
    if (d->thumbnail)
        removed += RemoveEntries(tiff, *d->thumbnail, d->order,
                                 [](std::uint16_t tag) { return tag == kGpsPointer || IsSerialTag(tag); });
    // Done last. Kept entries keep their values, so the thumbnail's bytes still lie where they
    // were found.
    if (thumbnail) removed += StripThumbnailMetadata(tiff.subspan(thumbnail->first, thumbnail->second));
    return removed;
}

}  // namespace km::metadata
