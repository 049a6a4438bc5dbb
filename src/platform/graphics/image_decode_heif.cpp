// HEIF and AVIF through libheif: HEVC pictures by libde265, AV1 pictures by dav1d or aom.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include <libheif/heif.h>

#include "platform/graphics/heif_boxes.h"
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
    // libheif's own limit is on each side of each picture it reads; the budget and the longest
    // side bound it (ours is checked beforehand on the true sizes, grids included).
    const std::int64_t side = std::min<std::int64_t>(kMaxDecodeSide, PixelLimit());
    heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(side) + 1);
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

// The picture's size before its own turn, from the file's boxes: a grid's or overlay's true
// output size, which libheif learns only while decoding (the size box of such a file may claim
// anything). Each tile and the picture itself must pass fits. Nothing for a file whose boxes we
// cannot read, or one that fails.
template <class Fits>
std::optional<HeifPictureSize> StoredSize(std::span<const std::uint8_t> bytes, const HeifMeta& meta, Fits fits) {
    return HeifItemPictureSize(bytes, meta, meta.primary, fits);
}

// The size as shown after the primary's own turn.
ImageSize Shown(const HeifPictureSize& stored, Orientation ownTurn) {
    const int width = static_cast<int>(stored.width), height = static_cast<int>(stored.height);
    return SwapsSides(ownTurn) ? ImageSize{height, width} : ImageSize{width, height};
}

// What libheif holds beside our 4 bytes a pixel while it decodes: its planes as coded (three
// at most, 2 bytes a sample above 8 bits) and its 4-byte RGBA copy; a deeper picture passes
// through a 16-bit RGBA stage before it is brought to 8 bits.
int DecoderBytesPerPixel(heif_image_handle* handle) {
    const int bits = std::max(heif_image_handle_get_luma_bits_per_pixel(handle),
                              heif_image_handle_get_chroma_bits_per_pixel(handle));
    return bits > 8 ? 3 * 2 + 8 + 4 : 3 + 4;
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
    const auto meta = ReadHeifMeta(bytes);
    if (!meta) return {};
    // Refused here, before libheif allocates anything: the picture, or a tile, over the budget.
    std::optional<ImageSize> refusedPiece;
    const auto fits = [&](std::uint32_t width, std::uint32_t height) {
        if (FitsPixelLimit(width, height)) return true;
        refusedPiece = ImageSize{static_cast<int>(std::min<std::uint32_t>(width, INT32_MAX)),
                                 static_cast<int>(std::min<std::uint32_t>(height, INT32_MAX))};
        return false;
    };
    // The alpha picture libheif decodes beside it (a grid of its own, maybe) is held to it too.
    auto stored = StoredSize(bytes, *meta, fits);
    for (const std::uint32_t auxiliary : AuxiliaryPicturesOfPrimary(*meta))
        if (stored && !HeifItemPictureSize(bytes, *meta, auxiliary, fits)) stored.reset();
    if (!stored) {
        if (refusedPiece) AdmitPicture(refusedPiece->width, refusedPiece->height);
        return {};
    }
    auto opened = OpenHeif(bytes);
    if (!opened || cancel.Requested()) return {};
    heif_image_handle* handle = opened->primary.get();
    const ImageSize expected = Shown(*stored, PrimaryOwnTurn(bytes, *meta));
    if (!AdmitDecodedPicture(expected.width, expected.height, DecoderBytesPerPixel(handle))) return {};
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
    const int width = heif_image_get_width(raw, heif_channel_interleaved);
    const int height = heif_image_get_height(raw, heif_channel_interleaved);
    // A clean aperture may crop the picture; it never grows beyond what was admitted.
    if (!pixels || width <= 0 || height <= 0 || width > expected.width || height > expected.height ||
        cancel.Requested())
        return {};
    Bitmap bitmap(width, height);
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

// The size as shown: the true size for a grid, libheif's for a coded picture (a clean aperture
// may crop it); a claim over the budget is told as it is.
std::optional<ImageSize> ShownSize(std::span<const std::uint8_t> bytes, heif_image_handle* handle) {
    const auto meta = ReadHeifMeta(bytes);
    if (!meta) return std::nullopt;
    const auto stored = StoredSize(bytes, *meta, [](std::uint32_t, std::uint32_t) { return true; });
    if (!stored) return std::nullopt;
    if (!stored->derived)
        return ImageSize{heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)};
    const ImageSize shown = Shown(*stored, PrimaryOwnTurn(bytes, *meta));
    if (shown.width <= 0 || shown.height <= 0) return std::nullopt;
    return shown;
}

std::optional<ImageSize> ProbeHeif(std::span<const std::uint8_t> bytes) {
    const auto opened = OpenHeif(bytes);
    if (!opened) return std::nullopt;
    return ShownSize(bytes, opened->primary.get());
}

std::optional<EmbeddedMetadata> ReadHeifMetadata(std::span<const std::uint8_t> bytes) {
    const auto opened = OpenHeif(bytes);
    if (!opened) return std::nullopt;
    heif_image_handle* handle = opened->primary.get();
    const auto meta = ReadHeifMeta(bytes);
    const auto shown = ShownSize(bytes, handle);
    if (!meta || !shown) return std::nullopt;
    EmbeddedMetadata found;
    found.width = shown->width;
    found.height = shown->height;
    found.exif = ReadExifBlock(handle);
    found.iccProfile = ReadIccProfile(handle);
    found.turnsItself = PrimaryTurnsItself(*meta);
    return found;
}

}  // namespace km::platform::detail
