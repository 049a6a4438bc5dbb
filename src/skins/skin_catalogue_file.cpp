/*
 * Turns skin records into the catalogue's byte image and back, using the offsets in
 * catalogue_layout. Encoding sizes one zero-filled vector for the header, the unusable names and
 * the records, then writes each field in place, so bytes no writer touches stay zero. Decoding has
 * one entry for the header, one per name field and one per record slice, and each answers nothing
 * instead of a partial result when a size, an enumeration or a file name is out of range. Stored
 * file names keep only name and extension; reading puts the skin folder back in front.
 */
#include "skins/skin_catalogue_file.h"

#include <array>

#include "platform/codepage.h"

namespace km::skins {
namespace {

namespace layout = catalogue_layout;
using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

// Little-endian on any host: 0x01020304 becomes 04 03 02 01 at offset..offset+3. The caller keeps
// offset + 4 within out.
void PutU32(Bytes out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Negative values go out as their two's-complement bits, so -1 is stored as FF FF FF FF.
void PutI32(Bytes out, std::size_t offset, int value) {
    PutU32(out, offset, static_cast<std::uint32_t>(value));
}

// Inverse of PutU32: the byte at offset is the lowest.
std::uint32_t GetU32(ConstBytes in, std::size_t offset) {
    return static_cast<std::uint32_t>(in[offset]) |
           static_cast<std::uint32_t>(in[offset + 1]) << 8 |
           static_cast<std::uint32_t>(in[offset + 2]) << 16 |
           static_cast<std::uint32_t>(in[offset + 3]) << 24;
}

// FF FF FF FF reads back as -1, matching PutI32.
int GetI32(ConstBytes in, std::size_t offset) { return static_cast<int>(GetU32(in, offset)); }

// The field keeps a terminating zero, so at most chars - 1 units; a surrogate pair is never cut.
void PutText(Bytes out, std::size_t offset, std::size_t chars, std::string_view utf8) {
    std::u16string units = platform::Utf8ToUtf16(utf8);
    // Example: the title has 256 chars, so 255 units fit; a 300-unit title is cut to 255, and to
    // 254 if unit 254 is a high surrogate whose partner was cut off.
    if (units.size() > chars - 1) {
        units.resize(chars - 1);
        if (units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
    }
    // Only the units are written; the terminating zero and the rest of the field come from the
    // buffer already being zero, as EncodeCatalogue's fresh vector is.
    for (std::size_t i = 0; i < units.size(); ++i) {
        out[offset + 2 * i] = static_cast<std::uint8_t>(units[i]);
        out[offset + 2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
}

// Up to the first zero unit, or the whole field when it has none.
std::string GetText(ConstBytes in, std::size_t offset, std::size_t chars) {
    std::u16string units;
    // Reads at most chars units, so a field without a zero never runs into the next field.
    for (std::size_t i = 0; i < chars; ++i) {
        const char16_t unit =
            static_cast<char16_t>(in[offset + 2 * i] | in[offset + 2 * i + 1] << 8);
        if (unit == 0) break;
        units += unit;
    }
    return platform::Utf16ToUtf8(units);
}

// Rejects names that, appended to the skin folder, would name the folder itself, its parent or a
// path through another folder.
bool IsPlainFileName(std::string_view name) {
    return name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The eight sizes in file order, which is also the field order of FramePieces.
template <typename Pieces>  // FramePieces or const FramePieces
auto PieceSizesOf(Pieces& p) {
    // Pointers into p, so writing through them fills the struct in file order; with a const
    // FramePieces they are read-only pointers.
    return std::array{&p.upLeft,  &p.upMid,  &p.upRight, &p.ctLeft,
                      &p.ctRight, &p.btLeft, &p.btMid,   &p.btRight};
}

void PutPieces(Bytes out, std::size_t base, const FramePieces& pieces) {
    // Only the bitmap's file name is stored; its folder is dropped here and put back by
    // GetFileName on reading.
    PutText(out, base + layout::kBitmapOffset, layout::kBitmapChars,
            pieces.bitmapPath.filename().string());
    const auto sizes = PieceSizesOf(pieces);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Each size takes 8 bytes, width first: size 7 ends at 1040 + 56 + 8 = 1104, where the
        // extra space starts.
        PutI32(out, base + layout::kPieceSizesOffset + 8 * i, sizes[i]->width);
        PutI32(out, base + layout::kPieceSizesOffset + 8 * i + 4, sizes[i]->height);
    }
    PutI32(out, base + layout::kExtraSpaceOffset, pieces.extraSpace.x);
    PutI32(out, base + layout::kExtraSpaceOffset + 4, pieces.extraSpace.y);
    PutI32(out, base + layout::kPicDrawPointOffset, pieces.picDrawPoint.x);
    PutI32(out, base + layout::kPicDrawPointOffset + 4, pieces.picDrawPoint.y);
    PutI32(out, base + layout::kStretchModeOffset, pieces.stretchMode);
}

void PutRecord(Bytes out, const FrameSkin& skin) {
    PutText(out, layout::kVersionOffset, layout::kVersionChars, skin.version);
    PutText(out, layout::kTitleOffset, layout::kTitleChars, skin.title);
    PutI32(out, layout::kDirectionOffset, skin.direction);
    // The type goes in as a 16-bit little-endian value, the two bytes between direction and
    // definition name.
    const auto type = static_cast<std::uint16_t>(skin.type);
    out[layout::kTypeOffset] = static_cast<std::uint8_t>(type);
    out[layout::kTypeOffset + 1] = static_cast<std::uint8_t>(type >> 8);
    PutText(out, layout::kDefinitionOffset, layout::kDefinitionChars,
            skin.definitionPath.filename().string());
    PutPieces(out, layout::kPiecesOffset[0], skin.pieces[0]);
    // The second pieces block is written only for direction 1; otherwise it stays zero, and the
    // decoder reads it only for direction 1 too.
    if (skin.direction == 1) PutPieces(out, layout::kPiecesOffset[1], skin.pieces[1]);
}

// A stored file name made full again; empty stays empty.
std::optional<std::filesystem::path> GetFileName(ConstBytes in, std::size_t offset,
                                                 std::size_t chars,
                                                 const std::filesystem::path& skinFolder) {
    const std::string name = GetText(in, offset, chars);
    // An empty name is a valid answer, an empty path, unlike nullopt, which rejects the whole
    // record.
    if (name.empty()) return std::filesystem::path();
    if (!IsPlainFileName(name)) return std::nullopt;
    return skinFolder / name;
}

bool GetPieces(ConstBytes in, std::size_t base, const std::filesystem::path& skinFolder,
               FramePieces& pieces) {
    const auto bitmap =
        GetFileName(in, base + layout::kBitmapOffset, layout::kBitmapChars, skinFolder);
    // A rejected bitmap name stops before any size is read; DecodeCatalogueRecord then drops the
    // whole record.
    if (!bitmap) return false;
    pieces.bitmapPath = *bitmap;
    const auto ordered = PieceSizesOf(pieces);
    for (std::size_t i = 0; i < 8; ++i) {
        ordered[i]->width = GetI32(in, base + layout::kPieceSizesOffset + 8 * i);
        ordered[i]->height = GetI32(in, base + layout::kPieceSizesOffset + 8 * i + 4);
    }
    pieces.extraSpace = {GetI32(in, base + layout::kExtraSpaceOffset),
                         GetI32(in, base + layout::kExtraSpaceOffset + 4)};
    pieces.picDrawPoint = {GetI32(in, base + layout::kPicDrawPointOffset),
                           GetI32(in, base + layout::kPicDrawPointOffset + 4)};
    pieces.stretchMode = GetI32(in, base + layout::kStretchModeOffset);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeCatalogue(const CatalogueHeader& header,
                                          std::span<const std::string> unusableNames,
                                          std::span<const FrameSkin> records) {
    // Zero-initialised, which supplies each text's terminator and padding and every field no Put
    // writes, such as the loaded flag and references. Two names and three records make 20 + 2*520
    // + 3*3868 = 12664 bytes.
    std::vector<std::uint8_t> bytes(layout::kHeaderSize +
                                    unusableNames.size() * layout::kUnusableNameSize +
                                    records.size() * layout::kRecordSize);
    const Bytes out(bytes);
    PutU32(out, 0, header.fileCount);
    PutU32(out, 4, header.dateSum);
    PutU32(out, 8, header.timeSum);
    // The two counts come from the lists, not from header, so the written header always matches
    // what follows.
    PutU32(out, 12, static_cast<std::uint32_t>(records.size()));
    PutU32(out, 16, static_cast<std::uint32_t>(unusableNames.size()));
    std::size_t offset = layout::kHeaderSize;
    for (const std::string& name : unusableNames) {
        PutText(out, offset, layout::kUnusableNameChars, name);
        offset += layout::kUnusableNameSize;
    }
    for (const FrameSkin& skin : records) {
        // Each record gets its own subspan, so PutRecord's offsets are record-relative.
        PutRecord(out.subspan(offset, layout::kRecordSize), skin);
        offset += layout::kRecordSize;
    }
    return bytes;
}

std::optional<CatalogueHeader> DecodeCatalogueHeader(std::span<const std::uint8_t> bytes) {
    // Only the first 20 bytes are read; longer input is accepted.
    if (bytes.size() < layout::kHeaderSize) return std::nullopt;
    return CatalogueHeader{GetU32(bytes, 0), GetU32(bytes, 4), GetU32(bytes, 8), GetU32(bytes, 12),
                           GetU32(bytes, 16)};
}

std::optional<std::string> DecodeUnusableName(std::span<const std::uint8_t> field) {
    // An exact size is required, so a slice cut at the wrong place is refused rather than read.
    if (field.size() != layout::kUnusableNameSize) return std::nullopt;
    std::string name = GetText(field, 0, layout::kUnusableNameChars);
    if (name.empty() || !IsPlainFileName(name)) return std::nullopt;
    return name;
}

std::optional<FrameSkin> DecodeCatalogueRecord(std::span<const std::uint8_t> bytes,
                                               const std::filesystem::path& skinFolder) {
    if (bytes.size() != layout::kRecordSize) return std::nullopt;
    FrameSkin skin;
    skin.version = GetText(bytes, layout::kVersionOffset, layout::kVersionChars);
    skin.title = GetText(bytes, layout::kTitleOffset, layout::kTitleChars);
    skin.direction = GetI32(bytes, layout::kDirectionOffset);
    // Two bytes, little-endian, giving 0..65535; anything above 2 is rejected before the cast, so
    // the enum only holds checked values.
    const int type = bytes[layout::kTypeOffset] | bytes[layout::kTypeOffset + 1] << 8;
    if ((skin.direction != 0 && skin.direction != 1) || type > 2) return std::nullopt;
    skin.type = static_cast<FrameType>(type);
    const auto definition = GetFileName(bytes, layout::kDefinitionOffset,
                                        layout::kDefinitionChars, skinFolder);
    if (!definition) return std::nullopt;
    skin.definitionPath = *definition;
    if (!GetPieces(bytes, layout::kPiecesOffset[0], skinFolder, skin.pieces[0]))
        return std::nullopt;
    if (skin.direction == 1 &&
        !GetPieces(bytes, layout::kPiecesOffset[1], skinFolder, skin.pieces[1]))
        return std::nullopt;
    return skin;
}

}  // namespace km::skins
