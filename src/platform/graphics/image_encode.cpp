/*
 * Writes BGR raster views as BMP, PNG or TIFF files, and BGRA views as PNG with alpha. Each
 * encoder refuses an unusable view, opens the path itself and returns false on any failed step.
 * The encoders that take a cancel token check it before every row, and nothing here removes a
 * partly written file. PNG goes through PngRows and WritePngFile, which confine libpng's setjmp to
 * WritePngPhase. TIFF rows are swapped to RGB one at a time in a reused buffer.
 */
#include "platform/graphics/image_encode.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>
#include <tiffio.h>

namespace km::platform {
namespace {

// A usable view has a top row and positive sides; the stride is taken as given.
bool IsUsable(const RasterView& picture) {
    return picture.topRow && picture.width > 0 && picture.height > 0;
}

bool IsUsable(const ArgbView& picture) {
    return picture.topRow && picture.width > 0 && picture.height > 0;
}

// Writes the low byte first. For example, 54 in four bytes becomes 36 00 00 00 in hex.
void PutLe(std::uint8_t* at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// BMP rows are bottom-up with a 4-byte padded stride; 3780 pixels per metre is 96 dpi.
std::vector<std::uint8_t> BmpHeaders(int width, int height, std::uint32_t imageBytes) {
    // The 54 bytes are the 14-byte file header and the 40-byte info header. A positive height
    // marks bottom-up rows. The zero left at offset 30 means no compression. Offset 28 sets 24
    // bits a pixel.
    std::vector<std::uint8_t> h(54, 0);
    h[0] = 'B', h[1] = 'M';
    PutLe(&h[2], 54 + imageBytes, 4);
    PutLe(&h[10], 54, 4);
    PutLe(&h[14], 40, 4);
    PutLe(&h[18], static_cast<std::uint32_t>(width), 4);
    PutLe(&h[22], static_cast<std::uint32_t>(height), 4);
    PutLe(&h[26], 1, 2);
    PutLe(&h[28], 24, 2);
    PutLe(&h[34], imageBytes, 4);
    PutLe(&h[38], 3780, 4);
    PutLe(&h[42], 3780, 4);
    return h;
}

// A plain struct, filled before setjmp, so its fields are still valid after libpng longjmps back.
struct PngWriter {
    png_structp png;
    png_infop info;
    std::FILE* file;
};

// What one PNG file holds: rows of 3 (BGR) or 4 (BGRA) bytes, top row first.
struct PngRows {
    const std::uint8_t* topRow;
    int width, height;
    std::ptrdiff_t stride;
    bool alpha;
    const CancelToken* cancel;
    const std::uint8_t* Row(int y) const { return topRow + y * stride; }
};

// Errors jump back to the setjmp in WritePngPhase; warnings are dropped.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// libpng longjmps on errors: this function owns no C++ objects.
bool WritePngPhase(PngWriter* w, const PngRows* picture) {
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_init_io(w->png, w->file);
    png_set_IHDR(w->png, w->info, static_cast<png_uint_32>(picture->width),
                 static_cast<png_uint_32>(picture->height), 8,
                 picture->alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w->png, w->info);
    // The input rows are BGR or BGRA; libpng swaps them into the RGB order the file needs.
    png_set_bgr(w->png);
    for (int y = 0; y < picture->height; ++y) {
        if (picture->cancel->Requested()) return false;
        png_write_row(w->png, picture->Row(y));
    }
    png_write_end(w->png, w->info);
    return true;
}

bool WritePngFile(const std::filesystem::path& path, const PngRows& rows) {
    PngWriter w{nullptr, nullptr, std::fopen(path.c_str(), "wb")};
    if (!w.file) return false;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (w.png) w.info = png_create_info_struct(w.png);
    // If either libpng struct could not be made, info stays null and the write fails without
    // calling libpng.
    const bool ok = w.info && WritePngPhase(&w, &rows);
    if (w.png) png_destroy_write_struct(&w.png, w.info ? &w.info : nullptr);
    // The file is closed even after a failure. A close that fails, for example on a final flush,
    // also fails the write.
    return std::fclose(w.file) == 0 && ok;
}

int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool WriteTiffRows(TIFF* tif, const RasterView& picture, const CancelToken& cancel) {
    const auto width = static_cast<std::uint32_t>(picture.width);
    // The && chain stops at the first tag libtiff rejects. A strip size request of 0 lets libtiff
    // choose the rows per strip.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
              TIFFSetField(tif, TIFFTAG_XRESOLUTION, 96.0f) && TIFFSetField(tif, TIFFTAG_YRESOLUTION, 96.0f) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // One RGB row, reused for every line. A bad_alloc here is caught in EncodeTiff.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width) * 3);
    for (int y = 0; ok && y < picture.height; ++y) {
        if (cancel.Requested()) return false;
        const std::uint8_t* bgr = picture.Row(y);
        // Blue and red trade places: BGR bytes 10, 20, 30 become 30, 20, 10.
        for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = bgr[i + 2], rgb[i + 1] = bgr[i + 1], rgb[i + 2] = bgr[i];
        ok = TIFFWriteScanline(tif, rgb.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    return ok && TIFFFlush(tif) == 1;
}

}  // namespace

bool EncodeBmp(const std::filesystem::path& path, const RasterView& picture, const CancelToken& cancel) {
    if (!IsUsable(picture)) return false;
    // Each BMP row is padded to a multiple of 4. Width 5 gives 15 bytes, rounded to (15 + 3) / 4 ×
    // 4 = 16.
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
    const std::uint64_t imageBytes = std::uint64_t{stride} * picture.height;
    // The file-size field is 32 bits and also counts the 54 header bytes.
    if (imageBytes > 0xFFFFFFFFu - 54) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const auto headers = BmpHeaders(picture.width, picture.height, static_cast<std::uint32_t>(imageBytes));
    bool ok = std::fwrite(headers.data(), 1, headers.size(), file) == headers.size();
    std::vector<std::uint8_t> row(stride, 0);  // padding bytes stay zero
    // BMP stores the bottom row first, so rows are written from the last up.
    for (int y = picture.height - 1; ok && y >= 0; --y) {
        ok = !cancel.Requested();
        if (!ok) break;
        std::memcpy(row.data(), picture.Row(y), static_cast<std::size_t>(picture.width) * 3);
        ok = std::fwrite(row.data(), 1, stride, file) == stride;
    }
    return std::fclose(file) == 0 && ok;
}

bool EncodePng(const std::filesystem::path& path, const RasterView& picture, const CancelToken& cancel) {
    if (!IsUsable(picture)) return false;
    return WritePngFile(path, {picture.topRow, picture.width, picture.height, picture.stride, false, &cancel});
}

bool EncodePngWithAlpha(const std::filesystem::path& path, const ArgbView& picture) {
    if (!IsUsable(picture)) return false;
    // This entry point takes no token, so the writer gets a default-built local one.
    const CancelToken never;
    return WritePngFile(path, {picture.topRow, picture.width, picture.height, picture.stride, true, &never});
}

bool EncodeTiff(const std::filesystem::path& path, const RasterView& picture, const CancelToken& cancel) {
    if (!IsUsable(picture)) return false;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
    TIFF* tif = TIFFOpenExt(path.c_str(), "w", options);
    TIFFOpenOptionsFree(options);
    if (!tif) return false;
    bool ok = false;
    try {
        ok = WriteTiffRows(tif, picture, cancel);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    TIFFClose(tif);
    return ok;
}

}  // namespace km::platform
