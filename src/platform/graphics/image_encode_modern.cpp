// WebP through libwebp and AVIF through libheif's AV1 encoder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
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

// libheif hands the finished file over in pieces; a failed append ends the write with an error.
heif_error AppendToVector(heif_context*, const void* data, std::size_t size, void* userdata) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(userdata);
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
    }
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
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

// Encodes a tiny picture once, so that the encoder's one-time set-up (CPU feature tables,
// libheif's plugin list) is done in this process before any child inherits it half done.
void WarmUpAv1Encoder() {
    static std::once_flag once;
    std::call_once(once, [] {
        heif_context* context = heif_context_alloc();
        heif_encoder* encoder = nullptr;
        heif_image* image = nullptr;
        if (context && heif_context_get_encoder_for_format(context, heif_compression_AV1, &encoder).code == heif_error_Ok &&
            heif_image_create(16, 16, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code == heif_error_Ok &&
            heif_image_add_plane(image, heif_channel_interleaved, 16, 16, 8).code == heif_error_Ok) {
            heif_encoder_set_lossy_quality(encoder, 50);
            heif_context_encode_image(context, image, encoder, nullptr, nullptr);
        }
        if (image) heif_image_release(image);
        if (encoder) heif_encoder_release(encoder);
        if (context) heif_context_free(context);
    });
}

bool WriteWhole(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Runs work in a child process and takes its bytes through a pipe, asking cancel every few
// milliseconds; a cancelled child is killed. The bytes count only when the child sent their
// length first and all of them followed. Where no child can be made, work runs here.
std::optional<std::vector<std::uint8_t>> RunStoppable(
    const std::function<std::optional<std::vector<std::uint8_t>>()>& work, const CancelToken& cancel) {
    WarmUpAv1Encoder();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return work();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return work();
    }
    if (child == 0) {
        // Only its own pipe: another worker's, held open here, would keep that worker waiting.
        ::close_range(3, static_cast<unsigned>(ends[1]) - 1, 0);
        ::close_range(static_cast<unsigned>(ends[1]) + 1, ~0U, 0);
        std::optional<std::vector<std::uint8_t>> bytes;
        try {
            bytes = work();
        } catch (...) {
            bytes.reset();
        }
        if (!bytes) ::_exit(1);
        const std::uint64_t size = bytes->size();
        std::uint8_t header[8];
        for (int i = 0; i < 8; ++i) header[i] = static_cast<std::uint8_t>(size >> (8 * i));
        const bool sent = WriteWhole(ends[1], header, 8) && WriteWhole(ends[1], bytes->data(), bytes->size());
        ::_exit(sent ? 0 : 1);  // no destructors or exit handlers of the parent's state
    }
    ::close(ends[1]);
    std::vector<std::uint8_t> received;
    bool ended = false, stopped = false;
    try {
        std::uint8_t buffer[1 << 16];
        while (!ended) {
            if (cancel.Requested()) {
                stopped = true;
                break;
            }
            pollfd readable{ends[0], POLLIN, 0};
            const int ready = ::poll(&readable, 1, 20);
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) continue;
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) ended = true;
            received.insert(received.end(), buffer, buffer + n);
        }
    } catch (const std::bad_alloc&) {
        stopped = true;
    }
    ::close(ends[0]);
    if (!ended) ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (!ended || stopped || received.size() < 8) return std::nullopt;
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i) size = size << 8 | received[i];
    if (size == 0 || size != received.size() - 8) return std::nullopt;
    received.erase(received.begin(), received.begin() + 8);
    return received;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeWebp(const RasterView& picture, int quality,
                                                    const CancelToken& cancel) {
    if (!IsUsable(picture) || picture.width > WEBP_MAX_DIMENSION || picture.height > WEBP_MAX_DIMENSION)
        return std::nullopt;
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, static_cast<float>(std::clamp(quality, 1, 100))))
        return std::nullopt;
    WebPPicture encoded;
    if (!WebPPictureInit(&encoded)) return std::nullopt;
    const std::unique_ptr<WebPPicture, PictureFree> owner(&encoded);
    encoded.width = picture.width;
    encoded.height = picture.height;
    {
        // libwebp wants the rows top-down with a positive stride.
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
        std::vector<std::uint8_t> rows(rowBytes * picture.height);
        for (int y = 0; y < picture.height; ++y) {
            if (cancel.Requested()) return std::nullopt;
            std::copy_n(picture.Row(y), rowBytes, rows.data() + rowBytes * y);
        }
        if (!WebPPictureImportBGR(&encoded, rows.data(), static_cast<int>(rowBytes))) return std::nullopt;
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
    if (!WebPEncode(&config, &encoded) || cancel.Requested()) return std::nullopt;
    return std::vector<std::uint8_t>(memory.mem, memory.mem + memory.size);
}

std::optional<std::vector<std::uint8_t>> EncodeAvif(const RasterView& picture, int quality,
                                                    const CancelToken& cancel) {
    if (!IsUsable(picture)) return std::nullopt;
    const detail::HeifContext context(heif_context_alloc());
    if (!context) return std::nullopt;
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder).code !=
            heif_error_Ok ||
        !rawEncoder)
        return std::nullopt;
    const detail::HeifEncoder encoder(rawEncoder);
    heif_image* rawImage = nullptr;
    if (heif_image_create(picture.width, picture.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &rawImage)
                .code != heif_error_Ok ||
        !rawImage)
        return std::nullopt;
    const detail::HeifImage image(rawImage);
    if (!FillRgbImage(image.get(), picture, cancel)) return std::nullopt;
    if (heif_encoder_set_lossy_quality(encoder.get(), std::clamp(quality, 1, 100)).code != heif_error_Ok)
        return std::nullopt;
    // The AV1 encoder takes seconds on a large picture and has no way to be interrupted: it
    // runs in a child process, which Cancel ends.
    return RunStoppable(
        [&] {
            std::vector<std::uint8_t> file;
            heif_writer writer{1, AppendToVector};
            if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr).code !=
                    heif_error_Ok ||
                heif_context_write(context.get(), &writer, &file).code != heif_error_Ok || file.empty())
                return std::optional<std::vector<std::uint8_t>>();
            return std::optional<std::vector<std::uint8_t>>(std::move(file));
        },
        cancel);
}

}  // namespace km::platform
