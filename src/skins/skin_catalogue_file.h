// The byte layout of the skin catalogue file "skin_v2.db": a 20-byte header, the names of the
// unusable definition files, then one 3868-byte record per skin. Integers are 32-bit
// little-endian, texts UTF-16LE zero-filled to their field, paths cut to name and extension.
// Everything read from the file is untrusted: decoders check sizes and contents and answer
// "not there" rather than guess.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "skins/frame_skin.h"

namespace km::skins {

inline constexpr char kCatalogueFileName[] = "skin_v2.db";

namespace catalogue_layout {
inline constexpr std::size_t kHeaderSize = 20;
inline constexpr std::size_t kUnusableNameChars = 260;
inline constexpr std::size_t kUnusableNameSize = kUnusableNameChars * 2;

// Record fields: offset and size in bytes.
inline constexpr std::size_t kVersionOffset = 0, kVersionChars = 16;
inline constexpr std::size_t kTitleOffset = 32, kTitleChars = 256;
inline constexpr std::size_t kDirectionOffset = 544;
inline constexpr std::size_t kTypeOffset = 548;
inline constexpr std::size_t kDefinitionOffset = 550, kDefinitionChars = 521;
inline constexpr std::size_t kLoadedFlagOffset = 1592;
inline constexpr std::size_t kPiecesOffset[2] = {1596, 2728};
inline constexpr std::size_t kReferencesOffset = 3860;
inline constexpr std::size_t kRecordSize = 3868;

// Pieces fields, relative to the start of the pieces.
inline constexpr std::size_t kBitmapOffset = 0, kBitmapChars = 520;
inline constexpr std::size_t kPieceSizesOffset = 1040;
inline constexpr std::size_t kExtraSpaceOffset = 1104;
inline constexpr std::size_t kPicDrawPointOffset = 1112;
inline constexpr std::size_t kStretchModeOffset = 1120;
inline constexpr std::size_t kBitmapObjectOffset = 1124;
inline constexpr std::size_t kPiecesSize = 1132;

static_assert(kVersionOffset + kVersionChars * 2 == kTitleOffset);
static_assert(kTitleOffset + kTitleChars * 2 == kDirectionOffset);
static_assert(kDirectionOffset + 4 == kTypeOffset);
static_assert(kTypeOffset + 2 == kDefinitionOffset);
static_assert(kDefinitionOffset + kDefinitionChars * 2 == kLoadedFlagOffset);
static_assert(kLoadedFlagOffset + 4 == kPiecesOffset[0]);
static_assert(kPiecesOffset[0] + kPiecesSize == kPiecesOffset[1]);
static_assert(kPiecesOffset[1] + kPiecesSize == kReferencesOffset);
static_assert(kReferencesOffset + 8 == kRecordSize);
static_assert(kBitmapOffset + kBitmapChars * 2 == kPieceSizesOffset);
static_assert(kPieceSizesOffset + 8 * 8 == kExtraSpaceOffset);
static_assert(kExtraSpaceOffset + 8 == kPicDrawPointOffset);
static_assert(kPicDrawPointOffset + 8 == kStretchModeOffset);
static_assert(kStretchModeOffset + 4 == kBitmapObjectOffset);
static_assert(kBitmapObjectOffset + 8 == kPiecesSize);
}  // namespace catalogue_layout

/// The five header numbers, in file order.
struct CatalogueHeader {
    std::uint32_t fileCount = 0;      // "*.ini" files + 1
    std::uint32_t dateSum = 0;
    std::uint32_t timeSum = 0;
    std::uint32_t recordCount = 0;    // usable skins + 1 ("No Frame")
    std::uint32_t unusableCount = 0;  // definition files that are not usable skins
    friend bool operator==(const CatalogueHeader&, const CatalogueHeader&) = default;
};

/// The whole file: header (its two counts taken from the lists), unusable names, records.
std::vector<std::uint8_t> EncodeCatalogue(const CatalogueHeader& header,
                                          std::span<const std::string> unusableNames,
                                          std::span<const FrameSkin> records);

/// The header from the first 20 bytes; nothing when fewer are given.
std::optional<CatalogueHeader> DecodeCatalogueHeader(std::span<const std::uint8_t> bytes);

/// One unusable name from its 520-byte field; nothing for a wrong size or a name that is
/// empty, ".", ".." or holds a '/' (a file of ours never names anything outside the folder).
std::optional<std::string> DecodeUnusableName(std::span<const std::uint8_t> field);

/// One record from its 3868 bytes, with skinFolder put in front of the stored file names
/// (pieces[1] only for direction 1). Nothing for a wrong size, a direction other than 0 or 1,
/// a type other than 0, 1, 2, or a file name that could leave the folder.
std::optional<FrameSkin> DecodeCatalogueRecord(std::span<const std::uint8_t> bytes,
                                               const std::filesystem::path& skinFolder);

}  // namespace km::skins
