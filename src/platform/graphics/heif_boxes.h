// What a HEIF or AVIF file says about its items before libheif decodes anything: which item is
// shown, what kind each item is, which properties (size, turn) belong to which item, which items
// a derived picture (a grid, an overlay) is made of, and where each item's bytes lie. libheif of
// this Debian release tells a grid's true size only by decoding it.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/orientation.h"

namespace km::platform::detail {

struct HeifProperty {
    std::string type;            // "ispe", "irot", "imir", "av1C", ...
    std::size_t payload = 0, size = 0;  // the box's content within the file
};

struct HeifItem {
    std::string type;                    // "hvc1", "av01", "grid", "iovl", "iden", "Exif", ...
    std::vector<std::uint16_t> properties;  // 1-based indexes into HeifMeta::properties
    std::vector<std::uint32_t> derivedFrom;  // dimg references, in order
    std::vector<std::uint32_t> thumbnailOf;  // thmb references
    std::vector<std::uint32_t> auxiliaryOf;  // auxl references (an alpha or depth picture)
    struct Extent {
        std::uint64_t offset = 0, length = 0;
    };
    int construction = 0;  // 0: extents are file offsets; 1: offsets into the idat box
    std::vector<Extent> extents;
};

struct HeifMeta {
    std::uint32_t primary = 0;
    std::map<std::uint32_t, HeifItem> items;
    std::vector<HeifProperty> properties;
    std::size_t idatPayload = 0, idatSize = 0;

    const HeifItem* Item(std::uint32_t id) const;
    /// The item's first property of the type, if it has one.
    const HeifProperty* PropertyOf(const HeifItem& item, std::string_view type) const;
    /// The item's bytes (its extents joined), up to limit bytes; nothing when they lie outside.
    std::optional<std::vector<std::uint8_t>> ItemData(std::span<const std::uint8_t> file, const HeifItem& item,
                                                      std::size_t limit) const;
    /// width and height as the item's own ispe states them.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> ImageSpatialExtent(std::span<const std::uint8_t> file,
                                                                             const HeifItem& item) const;
};

/// The meta box of an ISO media file, read strictly; nothing when it is missing or malformed.
std::optional<HeifMeta> ReadHeifMeta(std::span<const std::uint8_t> file);

/// The size of the picture an item makes before its own turn: a grid's or overlay's output
/// size from its description, an identity item's input's, a coded picture's ispe. Every item on
/// the way (each distinct tile too) must have a size and pass fits(width, height); nothing when
/// one does not, or the structure is broken or nested too deep.
struct HeifPictureSize {
    std::uint32_t width = 0, height = 0;
    bool derived = false;  // made of other items (grid, overlay, identity)
};
template <class Fits>
std::optional<HeifPictureSize> HeifItemPictureSize(std::span<const std::uint8_t> file, const HeifMeta& meta,
                                                   std::uint32_t id, Fits fits);

/// The items that are auxiliary pictures of the primary (auxl): libheif decodes its alpha
/// picture with it.
std::vector<std::uint32_t> AuxiliaryPicturesOfPrimary(const HeifMeta& meta);

/// True when the primary item itself carries a turn or mirror (irot, imir); those of a
/// thumbnail or a tile are no business of the picture shown.
bool PrimaryTurnsItself(const HeifMeta& meta);
/// The primary item's own turn: its irot (quarter turns counter-clockwise) and imir (axis 0
/// vertical: a mirror; 1 horizontal: a flip) in the order the item lists them.
Orientation PrimaryOwnTurn(std::span<const std::uint8_t> file, const HeifMeta& meta);

// Implementation of the template: a recursive walk with a depth limit.
std::optional<HeifPictureSize> HeifItemPictureSizeStep(std::span<const std::uint8_t> file, const HeifMeta& meta,
                                                       std::uint32_t id, int depth,
                                                       bool (*fits)(const void*, std::uint32_t, std::uint32_t),
                                                       const void* context);
template <class Fits>
std::optional<HeifPictureSize> HeifItemPictureSize(std::span<const std::uint8_t> file, const HeifMeta& meta,
                                                   std::uint32_t id, Fits fits) {
    return HeifItemPictureSizeStep(
        file, meta, id, 0,
        [](const void* context, std::uint32_t width, std::uint32_t height) {
            return (*static_cast<const Fits*>(context))(width, height);
        },
        &fits);
}

}  // namespace km::platform::detail
