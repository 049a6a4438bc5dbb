// Test support: Exif blocks and JPEG marker sections built byte by byte, in either byte
// order, so that tests can say exactly which tags, offsets and sections a file holds.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace km::test {

using Bytes = std::vector<std::uint8_t>;

/// One directory entry; value holds the value's bytes in the block's byte order.
struct ExifEntry {
    std::uint16_t tag = 0, format = 0;
    std::uint32_t count = 0;
    Bytes value;
};

class ExifBuilder {
public:
    explicit ExifBuilder(bool motorola = false) : motorola_(motorola) {}

    /// ASCII text padded with zeros to count bytes (count 0: the text and one zero).
    ExifEntry Ascii(std::uint16_t tag, std::string_view text, std::uint32_t count = 0) const {
        if (count == 0) count = static_cast<std::uint32_t>(text.size() + 1);
        Bytes value(count, 0);
        for (std::size_t i = 0; i < text.size() && i < count; ++i) value[i] = static_cast<std::uint8_t>(text[i]);
        return {tag, 2, count, value};
    }
    ExifEntry Short(std::uint16_t tag, std::uint16_t v) const {
        Bytes value;
        Put16(value, v);
        return {tag, 3, 1, value};
    }
    ExifEntry Long(std::uint16_t tag, std::uint32_t v) const {
        Bytes value;
        Put32(value, v);
        return {tag, 4, 1, value};
    }
    ExifEntry Rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) const {
        Bytes value;
        Put32(value, numerator);
        Put32(value, denominator);
        return {tag, 5, 1, value};
    }

    std::vector<ExifEntry> ifd0, exifIfd, ifd1;
    Bytes thumbnail;  // non-empty: IFD1 gets offset and length tags pointing at it
    std::vector<ExifEntry> gps;  // non-empty: a GPS directory, linked from the directory gpsIn names
    enum class GpsIn { Ifd0, ExifIfd, Ifd1 } gpsIn = GpsIn::Ifd0;

    /// The TIFF block: header, IFD0, the Exif sub-directory, IFD1, the thumbnail and the GPS directory.
    Bytes Tiff() const {
        Bytes t = motorola_ ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
        Put16(t, 42);
        Put32(t, 8);
        std::vector<ExifEntry> first = ifd0, exif = exifIfd, second = ifd1;
        std::vector<ExifEntry>* linking = gpsIn == GpsIn::Ifd0 ? &first : gpsIn == GpsIn::ExifIfd ? &exif : &second;
        if (!gps.empty()) linking->push_back(Long(0x8825, 0));
        if (!exif.empty()) first.push_back(Long(0x8769, 0));
        // Where a directory's entry with tag keeps its value, once the directory starts at start.
        const auto valueField = [](std::size_t start, const std::vector<ExifEntry>& entries, std::uint16_t tag) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].tag == tag) return start + 2 + 12 * i + 8;
            return std::size_t{0};
        };
        std::size_t gpsPointer = gpsIn == GpsIn::Ifd0 ? valueField(8, first, 0x8825) : 0;
        const std::size_t exifPointer = valueField(8, first, 0x8769);
        const std::size_t ifd0Link = WriteIfd(t, first);
        if (!exif.empty()) {
            Patch32(t, exifPointer, static_cast<std::uint32_t>(t.size()));
            if (gpsIn == GpsIn::ExifIfd) gpsPointer = valueField(t.size(), exif, 0x8825);
            WriteIfd(t, exif);
        }
        if (!thumbnail.empty()) {
            second.push_back(Long(0x0201, 0));
            second.push_back(Long(0x0202, static_cast<std::uint32_t>(thumbnail.size())));
        }
        if (!second.empty()) {
            Patch32(t, ifd0Link, static_cast<std::uint32_t>(t.size()));
            const std::size_t start = t.size();
            if (gpsIn == GpsIn::Ifd1) gpsPointer = valueField(start, second, 0x8825);
            WriteIfd(t, second);
            if (!thumbnail.empty()) {
                Patch32(t, valueField(start, second, 0x0201), static_cast<std::uint32_t>(t.size()));
                t.insert(t.end(), thumbnail.begin(), thumbnail.end());
            }
        }
        if (!gps.empty()) {
            Patch32(t, gpsPointer, static_cast<std::uint32_t>(t.size()));
            WriteIfd(t, gps);
        }
        return t;
    }

    /// The APP1 section data: length bytes, "Exif" 0 0, the TIFF block.
    Bytes Section() const {
        Bytes tiff = Tiff();
        Bytes s = {0, 0, 'E', 'x', 'i', 'f', 0, 0};
        s.insert(s.end(), tiff.begin(), tiff.end());
        s[0] = static_cast<std::uint8_t>(s.size() >> 8);
        s[1] = static_cast<std::uint8_t>(s.size() & 0xFF);
        return s;
    }

    /// Offset (from the section's first byte) of the value of the first entry with tag in IFD0.
    std::optional<std::size_t> ValueOffsetInSection(const Bytes& section, std::uint16_t tag) const {
        const std::size_t ifd = 8 + 8;
        const unsigned count = Get16(section, ifd);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t at = ifd + 2 + 12 * i;
            if (Get16(section, at) != tag) continue;
            const std::uint32_t n = Get32(section, at + 4);
            const unsigned sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
            return n * sizes[Get16(section, at + 2)] <= 4 ? at + 8 : 8 + Get32(section, at + 8);
        }
        return std::nullopt;
    }

    unsigned Get16(const Bytes& b, std::size_t at) const {
        return motorola_ ? (b[at] << 8 | b[at + 1]) : (b[at] | b[at + 1] << 8);
    }
    std::uint32_t Get32(const Bytes& b, std::size_t at) const {
        return motorola_ ? (std::uint32_t{Get16(b, at)} << 16 | Get16(b, at + 2))
                         : (Get16(b, at) | std::uint32_t{Get16(b, at + 2)} << 16);
    }

private:
    void Put16(Bytes& b, unsigned v) const {
        const std::uint8_t hi = static_cast<std::uint8_t>(v >> 8), lo = static_cast<std::uint8_t>(v);
        if (motorola_) b.insert(b.end(), {hi, lo});
        else b.insert(b.end(), {lo, hi});
    }
    void Put32(Bytes& b, std::uint32_t v) const {
        if (motorola_) { Put16(b, v >> 16); Put16(b, v & 0xFFFF); }
        else { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }
    }
    void Patch32(Bytes& b, std::size_t at, std::uint32_t v) const {
        Bytes four;
        Put32(four, v);
        std::copy(four.begin(), four.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Directory, zero next link, then the values that do not fit in four bytes.
    // Returns the position of the next-directory link.
    std::size_t WriteIfd(Bytes& t, const std::vector<ExifEntry>& entries) const {
        const std::size_t start = t.size();
        Put16(t, static_cast<unsigned>(entries.size()));
        std::size_t valueAt = start + 2 + 12 * entries.size() + 4;
        Bytes values;
        for (const ExifEntry& e : entries) {
            Put16(t, e.tag);
            Put16(t, e.format);
            Put32(t, e.count);
            if (e.value.size() <= 4) {
                Bytes inline4 = e.value;
                inline4.resize(4, 0);
                t.insert(t.end(), inline4.begin(), inline4.end());
            } else {
                Put32(t, static_cast<std::uint32_t>(valueAt + values.size()));
                values.insert(values.end(), e.value.begin(), e.value.end());
            }
        }
        const std::size_t link = t.size();
        Put32(t, 0);
        t.insert(t.end(), values.begin(), values.end());
        return link;
    }

    bool motorola_ = false;
};

/// One marker section as it appears in a file: FF, marker, length, payload.
inline Bytes MarkerSegment(int marker, const Bytes& payload) {
    const std::size_t length = payload.size() + 2;
    Bytes b = {0xFF, static_cast<std::uint8_t>(marker), static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length & 0xFF)};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

/// The same for section data that already begins with its length bytes (ExifBuilder::Section).
inline Bytes MarkerSegmentFromData(int marker, const Bytes& data) {
    Bytes b = {0xFF, static_cast<std::uint8_t>(marker)};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

/// A JPEG's bytes with segments inserted right after its start-of-image marker.
inline Bytes InsertAfterStart(const Bytes& jpeg, const std::vector<Bytes>& segments) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const Bytes& s : segments) out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

}  // namespace km::test
