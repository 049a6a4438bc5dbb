// WebP through libwebp and AVIF through libheif's AV1 encoder.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <libheif/heif.h>
#include <webp/encode.h>

#include "platform/graphics/heif_ownership.h"
#include "platform/graphics/image_encode.h"

namespace km::platform {
namespace {

bool IsUsable(const RasterView& picture) {
    return picture.topRow && picture.width > 0 && picture.height > 0;
}

bool WriteAll(const std::filesystem::path& path, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct MemoryClear {
    void operator()(WebPMemoryWriter* memory) const { WebPMemoryWriterClear(memory); }
};

// The rows in RGB order, top row first, as the AV1 encoder takes them.
bool FillRgbImage(heif_image* image, const RasterView& picture, const CancelToken& cancel) {
    if (heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, 8).code !=
        heif_error_Ok)
        return false;
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    if (!plane) return false;
    for (int y = 0; y < picture.height; ++y) {
        if (cancel.Requested()) return false;
        const std::uint8_t* bgr = picture.Row(y);
        std::uint8_t* rgb = plane + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < picture.width * 3; x += 3) rgb[x] = bgr[x + 2], rgb[x + 1] = bgr[x + 1], rgb[x + 2] = bgr[x];
    }
    return true;
}

}  // namespace

bool EncodeWebp(const std::filesystem::path& path, const RasterView& picture, int quality,
                const CancelToken& cancel) {
    if (!IsUsable(picture) || picture.width > WEBP_MAX_DIMENSION || picture.height > WEBP_MAX_DIMENSION)
        return false;
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, static_cast<float>(std::clamp(quality, 1, 100))))
        return false;
    WebPPicture encoded;
    if (!WebPPictureInit(&encoded)) return false;
    const std::unique_ptr<WebPPicture, PictureFree> owner(&encoded);
    encoded.width = picture.width;
    encoded.height = picture.height;
    {
        // libwebp wants the rows top-down with a positive stride.
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
        std::vector<std::uint8_t> rows(rowBytes * picture.height);
        for (int y = 0; y < picture.height; ++y) {
            if (cancel.Requested()) return false;
            std::copy_n(picture.Row(y), rowBytes, rows.data() + rowBytes * y);
        }
        if (!WebPPictureImportBGR(&encoded, rows.data(), static_cast<int>(rowBytes))) return false;
    }
    WebPMemoryWriter memory;
    WebPMemoryWriterInit(&memory);
    const std::unique_ptr<WebPMemoryWriter, MemoryClear> memoryOwner(&memory);
    encoded.writer = WebPMemoryWrite;
    encoded.custom_ptr = &memory;
    // The encoder reports its progress every few rows; a zero answer stops it.
    encoded.user_data = const_cast<CancelToken*>(&cancel);
    encoded.progress_hook = [](int, const WebPPicture* p) {
        return static_cast<const CancelToken*>(p->user_data)->Requested() ? 0 : 1;
    };
    return WebPEncode(&config, &encoded) && !cancel.Requested() && WriteAll(path, memory.mem, memory.size);
}

bool EncodeAvif(const std::filesystem::path& path, const RasterView& picture, int quality,
                const CancelToken& cancel) {
    if (!IsUsable(picture)) return false;
    const detail::HeifContext context(heif_context_alloc());
    if (!context) return false;
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder).code !=
            heif_error_Ok ||
        !rawEncoder)
        return false;
    const detail::HeifEncoder encoder(rawEncoder);
    heif_image* rawImage = nullptr;
    if (heif_image_create(picture.width, picture.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &rawImage)
                .code != heif_error_Ok ||
        !rawImage)
        return false;
    const detail::HeifImage image(rawImage);
    if (!FillRgbImage(image.get(), picture, cancel)) return false;
    if (heif_encoder_set_lossy_quality(encoder.get(), std::clamp(quality, 1, 100)).code != heif_error_Ok)
        return false;
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr).code !=
            heif_error_Ok ||
        cancel.Requested())
        return false;
    return heif_context_write_to_file(context.get(), path.c_str()).code == heif_error_Ok;
}

}  // namespace km::platform
