// Builds small Exif APP1 sections in code, in either byte order: IFD0, an Exif
// sub-directory (linked from IFD0 by tag 0x8769), IFD1 with an optional thumbnail, and a
// value area. Values may be produced late, from the offset they land at, for maker notes
// whose inner offsets count from the TIFF header.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "metadata/exif_parser.h"

namespace km::metadata::test {

using Bytes = std::vector<std::uint8_t>;

/// Appends a 16-bit value in the given order.
inline void Put16(Bytes& out, std::uint32_t value, ByteOrder order) {
    // Only the low 16 bits are kept: 0x1234 is written 34 12 for Intel and 12 34 otherwise.
    const auto lo = static_cast<std::uint8_t>(value), hi = static_cast<std::uint8_t>(value >> 8);
    if (order == ByteOrder::Intel) out.insert(out.end(), {lo, hi});
    else out.insert(out.end(), {hi, lo});
}
/// Appends a 32-bit value in the given order.
inline void Put32(Bytes& out, std::uint32_t value, ByteOrder order) {
    // The two halves are ordered like the bytes inside them, so 0x12345678 is written 78 56 34 12
    // for Intel and 12 34 56 78 otherwise.
    if (order == ByteOrder::Intel) {
        Put16(out, value & 0xFFFF, order);
        Put16(out, value >> 16, order);
    } else {
        Put16(out, value >> 16, order);
        Put16(out, value & 0xFFFF, order);
    }
}
/// Overwrites a 32-bit value at offset.
inline void Set32(Bytes& out, std::size_t offset, std::uint32_t value, ByteOrder order) {
    Bytes tmp;
    Put32(tmp, value, order);
    // Copies four bytes with no bounds check, so offset + 4 must lie within out.
    std::memcpy(out.data() + offset, tmp.data(), 4);
}

enum class Directory { Ifd0, Exif, Ifd1 };

// Tags are kept per directory until Section() or an offset query runs Layout(), which places IFD0
// at 8, then Exif, then IFD1, then the value area, then the thumbnail. Each query lays out only
// the tags added so far, so adding more tags afterwards can move every later offset.
class ExifBuilder {
public:
    /// Produces a value's bytes from the TIFF offset it will be stored at.
    using LateValue = std::function<Bytes(std::uint32_t tiffOffset)>;

    explicit ExifBuilder(ByteOrder order) : order_(order) {}
    ByteOrder Order() const { return order_; }

    // Applies to every following tag call until In is called again.
    ExifBuilder& In(Directory directory) { current_ = directory; return *this; }

    ExifBuilder& Raw(std::uint16_t tag, std::uint16_t format, std::uint32_t count, Bytes value) {
        // The captured bytes ignore the offset, and their length decides whether the value sits
        // inline (4 or fewer) or in the value area.
        Dir().push_back({tag, format, count, [value](std::uint32_t) { return value; },
                         value.size()});
        return *this;
    }
    ExifBuilder& Late(std::uint16_t tag, std::uint16_t format, std::uint32_t count,
                      std::size_t size, LateValue value) {
        Dir().push_back({tag, format, count, std::move(value), size});
        return *this;
    }
    ExifBuilder& Short(std::uint16_t tag, std::uint16_t value) {
        Bytes b;
        Put16(b, value, order_);
        return Raw(tag, 3, 1, b);
    }
    ExifBuilder& Long(std::uint16_t tag, std::uint32_t value) {
        Bytes b;
        Put32(b, value, order_);
        return Raw(tag, 4, 1, b);
    }
    ExifBuilder& Rational(std::uint16_t tag, std::int64_t num, std::int64_t den, bool isSigned = false) {
        Bytes b;
        // Both halves are cast to 32 bits, so a negative signed numerator is stored in two's
        // complement; format 10 is signed and 5 unsigned.
        Put32(b, static_cast<std::uint32_t>(num), order_);
        Put32(b, static_cast<std::uint32_t>(den), order_);
        return Raw(tag, isSigned ? 10 : 5, 1, b);
    }
    /// An ASCII value with its terminating zero.
    ExifBuilder& Ascii(std::uint16_t tag, const std::string& text) {
        Bytes b(text.begin(), text.end());
        b.push_back(0);
        // The count includes the zero: "Hi" gives count 3 and stays inline.
        return Raw(tag, 2, static_cast<std::uint32_t>(b.size()), b);
    }
    ExifBuilder& Undefined(std::uint16_t tag, Bytes value) {
        const auto count = static_cast<std::uint32_t>(value.size());
        return Raw(tag, 7, count, std::move(value));
    }
    /// Puts tags 0x0201/0x0202 into IFD1 and the picture's bytes after the value area.
    ExifBuilder& Thumbnail(Bytes picture) {
        // A non-empty picture makes IFD1 exist even when it has no tags of its own.
        thumbnail_ = std::move(picture);
        return *this;
    }

    /// TIFF offsets of the directories as laid out by Section(); Exif/IFD1 are 0 when empty.
    std::uint32_t Ifd0Offset() const { return 8; }
    std::uint32_t ExifOffset() { Layout(); return exifOffset_; }
    std::uint32_t Ifd1Offset() { Layout(); return ifd1Offset_; }
    std::uint32_t ThumbnailOffset() { Layout(); return thumbnailOffset_; }
    /// Section offset of a directory's next-directory link.
    std::size_t LinkPosition(Directory directory) {
        Layout();
        const std::uint32_t start = directory == Directory::Ifd0 ? 8
                                    : directory == Directory::Exif ? exifOffset_ : ifd1Offset_;
        // Adds 2 length bytes and 6 header bytes to the TIFF offset, then the 2-byte count and 12
        // bytes per entry, including the generated ones: IFD0 with three tags plus the Exif link
        // gives 8 + 8 + 2 + 48 = 66.
        return 8 + start + 2 + 12 * Entries(directory).size();
    }

    /// The APP1 section: [length]["Exif" 0 0][TIFF header][directories][values][thumbnail].
    Bytes Section() {
        Layout();
        Bytes tiff;
        const char* mark = order_ == ByteOrder::Intel ? "II" : "MM";
        tiff.insert(tiff.end(), mark, mark + 2);
        Put16(tiff, 0x2A, order_);
        Put32(tiff, 8, order_);
        Bytes values;
        // Values are written in the same directory order that Layout() summed, so the thumbnail
        // lands at thumbnailOffset_.
        std::uint32_t valueAt = dataOffset_;
        // Only IFD0 links onward, to IFD1 or to 0; the Exif directory and IFD1 end with 0.
        WriteDirectory(tiff, Directory::Ifd0, ifd1Offset_, values, valueAt);
        if (exifOffset_) WriteDirectory(tiff, Directory::Exif, 0, values, valueAt);
        if (ifd1Offset_) WriteDirectory(tiff, Directory::Ifd1, 0, values, valueAt);
        tiff.insert(tiff.end(), values.begin(), values.end());
        tiff.insert(tiff.end(), thumbnail_.begin(), thumbnail_.end());
        Bytes section;
        // The length counts its own 2 bytes and the 6-byte header, is stored high byte first in
        // either order, and keeps only 16 bits.
        const std::size_t length = 8 + tiff.size();
        section.push_back(static_cast<std::uint8_t>(length >> 8));
        section.push_back(static_cast<std::uint8_t>(length));
        section.insert(section.end(), {'E', 'x', 'i', 'f', 0, 0});
        section.insert(section.end(), tiff.begin(), tiff.end());
        return section;
    }

private:
    struct Entry {
        std::uint16_t tag, format;
        std::uint32_t count;
        LateValue value;
        // Unpadded byte length of the value; 4 or fewer means it is stored inline in the entry.
        std::size_t size;
    };

    std::vector<Entry>& Dir() {
        return current_ == Directory::Ifd0 ? ifd0_ : current_ == Directory::Exif ? exif_ : ifd1_;
    }
    // IFD0 gains the link to the Exif directory, IFD1 the thumbnail tags.
    std::vector<Entry> Entries(Directory directory) {
        if (directory == Directory::Exif) return exif_;
        std::vector<Entry> entries = directory == Directory::Ifd0 ? ifd0_ : ifd1_;
        if (directory == Directory::Ifd0 && !exif_.empty())
            entries.push_back({0x8769, 4, 1, [this](std::uint32_t) { return LongBytes(exifOffset_); }, 4});
        if (directory == Directory::Ifd1 && !thumbnail_.empty()) {
            entries.push_back({0x0201, 4, 1, [this](std::uint32_t) { return LongBytes(thumbnailOffset_); }, 4});
            const auto size = static_cast<std::uint32_t>(thumbnail_.size());
            entries.push_back({0x0202, 4, 1, [this, size](std::uint32_t) { return LongBytes(size); }, 4});
        }
        return entries;
    }
    Bytes LongBytes(std::uint32_t value) const {
        Bytes b;
        Put32(b, value, order_);
        return b;
    }
    static std::uint32_t DirectorySize(std::size_t entries) {
        // A 2-byte count, 12 bytes per entry and a 4-byte next link: two entries take 30 bytes.
        return static_cast<std::uint32_t>(2 + 12 * entries + 4);
    }
    void Layout() {
        const bool hasIfd1 = !ifd1_.empty() || !thumbnail_.empty();
        std::uint32_t at = 8 + DirectorySize(Entries(Directory::Ifd0).size());
        exifOffset_ = exif_.empty() ? 0 : at;
        if (!exif_.empty()) at += DirectorySize(exif_.size());
        ifd1Offset_ = hasIfd1 ? at : 0;
        if (hasIfd1) at += DirectorySize(Entries(Directory::Ifd1).size());
        dataOffset_ = at;
        for (Directory d : {Directory::Ifd0, Directory::Exif, Directory::Ifd1})
            for (const Entry& e : Entries(d))
                if (e.size > 4) at += static_cast<std::uint32_t>((e.size + 1) / 2 * 2);
        thumbnailOffset_ = at;
    }
    void WriteDirectory(Bytes& tiff, Directory directory, std::uint32_t next, Bytes& values,
                        std::uint32_t& valueAt) {
        const std::vector<Entry> entries = Entries(directory);
        Put16(tiff, static_cast<std::uint32_t>(entries.size()), order_);
        for (const Entry& e : entries) {
            Put16(tiff, e.tag, order_);
            Put16(tiff, e.format, order_);
            Put32(tiff, e.count, order_);
            if (e.size <= 4) {
                Bytes inline4 = e.value(0);
                // Inline values get offset 0 and are zero-filled on the right to four bytes.
                inline4.resize(4, 0);
                tiff.insert(tiff.end(), inline4.begin(), inline4.end());
            } else {
                // The offset is written first and then passed to the value, so late values can
                // embed offsets counted from the TIFF header.
                Put32(tiff, valueAt, order_);
                Bytes v = e.value(valueAt);
                v.resize((e.size + 1) / 2 * 2, 0);
                values.insert(values.end(), v.begin(), v.end());
                valueAt += static_cast<std::uint32_t>(v.size());
            }
        }
        Put32(tiff, next, order_);
    }

    ByteOrder order_;
    Directory current_ = Directory::Ifd0;
    std::vector<Entry> ifd0_, exif_, ifd1_;
    Bytes thumbnail_;
    std::uint32_t exifOffset_ = 0, ifd1Offset_ = 0, dataOffset_ = 0, thumbnailOffset_ = 0;
};

}  // namespace km::metadata::test
