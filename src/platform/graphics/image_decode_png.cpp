// PNG through libpng. libpng reports errors by longjmp, so the functions that call setjmp
// keep their state in a plain struct and own no C++ objects.
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "platform/graphics/image_decode_formats.h"

namespace km::platform::detail {
namespace {

struct PngState {
    png_structp png;
    png_infop info;
    const std::uint8_t* data;
    std::size_t size, pos;
    png_uint_32 width, height;
    int passes;
    png_bytep icc;
    png_uint_32 iccSize;
    const CancelToken* cancel;
    png_size_t fileRowBytes;  // a row as stored, before the transformations
};

// Deflate turns at most 2 bits into 258 bytes; compressed data shorter than that allows for the
// rows (each with its filter byte) cannot hold the picture, whatever the header claims.
constexpr std::uint64_t kMostDeflateRatio = 1032;

bool DataCouldHoldRows(std::span<const std::uint8_t> bytes, std::uint64_t rowBytes, std::uint64_t rows) {
    std::uint64_t compressed = 0;
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint64_t length = ReadBe(bytes, at, 4).value_or(0);
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) compressed += length;
        at += 12 + length;
    }
    return compressed * kMostDeflateRatio >= (rowBytes + 1) * rows;
}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (count > state->size - state->pos) png_error(png, "read past the end of the data");
    std::memcpy(out, state->data + state->pos, count);
    state->pos += count;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Every colour type is brought to 8-bit BGRA: palette and tRNS expanded, grey widened,
// 16-bit scaled, a filler alpha of 255 where the file has none.
bool ReadInfoPhase(PngState* s) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_read_fn(s->png, s, ReadFromMemory);
    png_read_info(s->png, s->info);
    s->fileRowBytes = png_get_rowbytes(s->png, s->info);
    const int colorType = png_get_color_type(s->png, s->info);
    png_set_expand(s->png);
    if (png_get_bit_depth(s->png, s->info) == 16) png_set_scale_16(s->png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s->png);
    png_set_bgr(s->png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(s->png, s->info, PNG_INFO_tRNS))
        png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
    s->passes = png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    s->width = png_get_image_width(s->png, s->info);
    s->height = png_get_image_height(s->png, s->info);
    if (png_get_rowbytes(s->png, s->info) != static_cast<png_size_t>(s->width) * 4) return false;
    if (png_get_valid(s->png, s->info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_get_iCCP(s->png, s->info, &name, &compression, &s->icc, &s->iccSize);
    }
    return true;
}

// Interlaced files come in several passes over the same rows, so rows are decoded in place.
bool ReadRowsPhase(PngState* s, std::uint8_t* top, std::ptrdiff_t stride) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    for (int pass = 0; pass < s->passes; ++pass)
        for (png_uint_32 y = 0; y < s->height; ++y) {
            if (s->cancel->Requested()) return false;
            png_read_row(s->png, top + y * stride, nullptr);
        }
    return true;
}

}  // namespace

Bitmap DecodePng(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile,
                 const CancelToken& cancel) {
    PngState s;
    std::memset(&s, 0, sizeof s);
    s.data = bytes.data();
    s.size = bytes.size();
    s.cancel = &cancel;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!s.png) return {};
    s.info = png_create_info_struct(s.png);
    Bitmap bitmap;
    if (s.info && ReadInfoPhase(&s) && AdmitPicture(s.width, s.height) &&
        DataCouldHoldRows(bytes, s.fileRowBytes, s.height)) {
        try {
            Bitmap decoded(static_cast<int>(s.width), static_cast<int>(s.height));
            if (ReadRowsPhase(&s, decoded.Row(0), decoded.Stride())) {
                if (iccProfile && s.icc) iccProfile->assign(s.icc, s.icc + s.iccSize);
                bitmap = std::move(decoded);
            }
        } catch (const std::bad_alloc&) {
            bitmap = {};
        }
    }
    png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    return bitmap;
}

}  // namespace km::platform::detail
