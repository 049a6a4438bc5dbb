// TIFF through libtiff's RGBA interface, which covers every photometric interpretation,
// compression and bit depth the library knows. Errors are values here, no longjmp.
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include <tiffio.h>

#include "platform/graphics/image_decode_formats.h"
#include "platform/regular_file.h"

namespace km::platform::detail {
namespace {

// Strip and tile buffers beyond this are refused inside libtiff.
constexpr tmsize_t kMaxTiffAlloc = tmsize_t{2} << 30;

struct TiffMemory {
    const std::uint8_t* data;
    std::uint64_t size, pos;
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (count <= 0 || m->pos >= m->size) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), m->size - m->pos);
    std::memcpy(out, m->data + m->pos, n);
    m->pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemory*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = m->pos;
    else if (whence == SEEK_END) base = m->size;
    else if (whence != SEEK_SET) return static_cast<toff_t>(-1);
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    m->pos = base + offset;  // past the end is allowed; reads there return nothing
    return m->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<TiffMemory*>(handle)->size; }
// No mapping: libtiff may then read strips straight from the caller's bytes.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFFOpenOptions* SilentOptions() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
    return options;
}

// libtiff packs ABGR into 32-bit words (bytes R, G, B, A in memory) with the colour
// premultiplied by alpha; the Bitmap wants B, G, R, A with straight alpha.
void RgbaToStraightBgra(Bitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
            std::uint32_t word;
            std::memcpy(&word, p, 4);
            unsigned r = TIFFGetR(word), g = TIFFGetG(word), b = TIFFGetB(word);
            const unsigned a = TIFFGetA(word);
            if (a != 255) {
                r = a ? std::min(255u, (r * 255 + a / 2) / a) : 0;
                g = a ? std::min(255u, (g * 255 + a / 2) / a) : 0;
                b = a ? std::min(255u, (b * 255 + a / 2) / a) : 0;
            }
            p[0] = static_cast<std::uint8_t>(b);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
}

Bitmap ReadFirstPicture(TIFF* tif, std::vector<std::uint8_t>* iccProfile) {
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return {};
    char message[1024];
    if (!AdmitPicture(width, height) || !TIFFRGBAImageOK(tif, message)) return {};
    // Rows stay in the file's order, as for every other kind: the orientation tag is
    // metadata, applied with the Exif orientation by the caller.
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
    Bitmap bitmap(static_cast<int>(width), static_cast<int>(height));
    auto* raster = reinterpret_cast<std::uint32_t*>(bitmap.Row(0));
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster, orientation, 1)) return {};
    RgbaToStraightBgra(bitmap);
    std::uint32_t iccSize = 0;
    void* icc = nullptr;
    if (iccProfile && TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize > 0) {
        const auto* begin = static_cast<const std::uint8_t*>(icc);
        iccProfile->assign(begin, begin + iccSize);
    }
    return bitmap;
}

}  // namespace

Bitmap DecodeTiff(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile) {
    TiffMemory memory{bytes.data(), bytes.size(), 0};
    TIFFOpenOptions* options = SilentOptions();
    if (!options) return {};
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &memory, ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return {};
    Bitmap bitmap;
    try {
        bitmap = ReadFirstPicture(tif, iccProfile);
    } catch (const std::bad_alloc&) {
        bitmap = {};
    }
    TIFFClose(tif);
    return bitmap;
}

std::optional<ImageSize> ProbeTiffFile(const std::filesystem::path& path) {
    TIFFOpenOptions* options = SilentOptions();
    if (!options) return std::nullopt;
    const int fd = OpenRegularFileDescriptor(path);
    TIFF* tif = fd < 0 ? nullptr : TIFFFdOpenExt(fd, path.c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    std::uint32_t width = 0, height = 0;
    std::optional<ImageSize> size;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) &&
        width <= 0x7FFFFFFF && height <= 0x7FFFFFFF)
        size = ImageSize{static_cast<int>(width), static_cast<int>(height)};
    TIFFClose(tif);
    return size;
}

}  // namespace km::platform::detail
