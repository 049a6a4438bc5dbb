// HEIF and AVIF through libheif: HEVC pictures by libde265, AV1 pictures by dav1d or aom.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include <libheif/heif.h>

#include "platform/graphics/heif_ownership.h"
#include "platform/graphics/image_decode_formats.h"

namespace km::platform::detail {
namespace {

using Context = HeifContext;
using Handle = HeifHandle;

struct OpenedHeif {
    Context context;
    Handle primary;
};

// The bytes must outlive the result: libheif reads them in place.
std::optional<OpenedHeif> OpenHeif(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    Context context(heif_context_alloc());
    if (!context) return std::nullopt;
    // libheif's own limit is a square of this side; ours is checked on the primary's size.
    heif_context_set_maximum_image_size_limit(context.get(), kMaxDecodeSide);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
        heif_error_Ok)
        return std::nullopt;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok || !handle)
        return std::nullopt;
    return OpenedHeif{std::move(context), Handle(handle)};
}

std::vector<std::uint8_t> ReadExifBlock(heif_image_handle* handle) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return {};
    const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
    // The block starts with a 4-byte offset to the TIFF header, counted from after those bytes.
    if (size < 4 + 8 || size > (64u << 20)) return {};
    std::vector<std::uint8_t> block(size);
    if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return {};
    const std::uint32_t skip = std::uint32_t{block[0]} << 24 | block[1] << 16 | block[2] << 8 | block[3];
    if (skip > size - 4 - 8) return {};
    return {block.begin() + 4 + skip, block.end()};
}

std::vector<std::uint8_t> ReadIccProfile(heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
    const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size == 0 || size > (16u << 20)) return {};
    std::vector<std::uint8_t> profile(size);
    if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) return {};
    return profile;
}

// Big-endian box walk: (offset of the payload, payload size, type) of each child in [begin, end).
struct Box {
    std::size_t payload = 0, size = 0;
    std::string_view type;
};

std::optional<Box> BoxAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end) {
    const auto size32 = ReadBe(bytes, at, 4);
    if (!size32 || at + 8 > end) return std::nullopt;
    Box box{at + 8, 0, std::string_view(reinterpret_cast<const char*>(bytes.data() + at + 4), 4)};
    std::uint64_t size = *size32;
    if (size == 1) {
        const auto high = ReadBe(bytes, at + 8, 4), low = ReadBe(bytes, at + 12, 4);
        if (!high || !low) return std::nullopt;
        size = std::uint64_t{*high} << 32 | *low;
        box.payload += 8;
    } else if (size == 0) {
        size = end - at;
    }
    if (size < box.payload - at || size > end - at) return std::nullopt;
    box.size = static_cast<std::size_t>(size) - (box.payload - at);
    return box;
}

std::optional<Box> FindChild(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
                             std::string_view type) {
    for (std::size_t at = begin; at < end;) {
        const auto box = BoxAt(bytes, at, end);
        if (!box) return std::nullopt;
        if (box->type == type) return box;
        at = box->payload + box->size;
    }
    return std::nullopt;
}

// A file with its own turn or mirror (irot, imir among the item properties) is shown turned by
// libheif; the Exif orientation of such a file describes that same turn and must not add to it.
bool HasOwnTransform(std::span<const std::uint8_t> bytes) {
    const auto meta = FindChild(bytes, 0, bytes.size(), "meta");
    if (!meta || meta->size < 4) return false;
    const std::size_t metaEnd = meta->payload + meta->size;
    const auto iprp = FindChild(bytes, meta->payload + 4, metaEnd, "iprp");  // meta is a full box
    if (!iprp) return false;
    const auto ipco = FindChild(bytes, iprp->payload, iprp->payload + iprp->size, "ipco");
    if (!ipco) return false;
    const std::size_t end = ipco->payload + ipco->size;
    return FindChild(bytes, ipco->payload, end, "irot").has_value() ||
           FindChild(bytes, ipco->payload, end, "imir").has_value();
}

}  // namespace

bool LooksLikeHeif(std::span<const std::uint8_t> head) {
    if (head.size() < 12) return false;
    const heif_filetype_result result =
        heif_check_filetype(head.data(), static_cast<int>(std::min<std::size_t>(head.size(), 4096)));
    return result == heif_filetype_yes_supported || result == heif_filetype_yes_unsupported;
}

Bitmap DecodeHeif(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile,
                  const CancelToken& cancel) {
    auto opened = OpenHeif(bytes);
    if (!opened) return {};
    heif_image_handle* handle = opened->primary.get();
    const int width = heif_image_handle_get_width(handle), height = heif_image_handle_get_height(handle);
    // Refused here, before libheif allocates its planes.
    if (!AdmitPicture(width, height) || cancel.Requested()) return {};
    Bitmap bitmap(width, height);
    HeifDecodingOptions options(heif_decoding_options_alloc());
    if (!options) return {};
    options->convert_hdr_to_8bit = 1;
    // This libheif cannot be stopped inside its decoding: cancel is asked before and after it.
    heif_image* raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get()).code !=
            heif_error_Ok ||
        !raw)
        return {};
    const HeifImage image(raw);
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (!pixels || heif_image_get_width(raw, heif_channel_interleaved) != width ||
        heif_image_get_height(raw, heif_channel_interleaved) != height)
        return {};
    for (int y = 0; y < height; ++y) {
        if (cancel.Requested()) return {};
        const std::uint8_t* src = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* dst = bitmap.Row(y);
        for (int x = 0; x < width; ++x, src += 4, dst += 4) {
            dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = src[3];
        }
    }
    if (iccProfile) *iccProfile = ReadIccProfile(handle);
    return bitmap;
}

std::optional<ImageSize> ProbeHeif(std::span<const std::uint8_t> bytes) {
    const auto opened = OpenHeif(bytes);
    if (!opened) return std::nullopt;
    return ImageSize{heif_image_handle_get_width(opened->primary.get()),
                     heif_image_handle_get_height(opened->primary.get())};
}

std::optional<EmbeddedMetadata> ReadHeifMetadata(std::span<const std::uint8_t> bytes) {
    const auto opened = OpenHeif(bytes);
    if (!opened) return std::nullopt;
    heif_image_handle* handle = opened->primary.get();
    EmbeddedMetadata found;
    found.width = heif_image_handle_get_width(handle);
    found.height = heif_image_handle_get_height(handle);
    found.exif = ReadExifBlock(handle);
    found.iccProfile = ReadIccProfile(handle);
    found.turnsItself = HasOwnTransform(bytes);
    return found;
}

}  // namespace km::platform::detail
