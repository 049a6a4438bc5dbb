// GIF through giflib: the first frame only, placed on the logical screen, with its
// transparent colour (graphics control extension) as alpha 0.
#include <cstring>

#include <gif_lib.h>

#include "platform/graphics/image_decode_formats.h"

namespace km::platform::detail {
namespace {

// The cursor giflib reads through UserData; pos only grows and never passes size.
struct GifMemory {
    const std::uint8_t* data;
    std::size_t size, pos;
};

int ReadProc(GifFileType* gif, GifByteType* out, int count) {
    auto* m = static_cast<GifMemory*>(gif->UserData);
    if (count <= 0) return 0;
    // Near the end this gives a short count, and zero once the buffer is used up, instead of
    // reading past the data.
    const std::size_t n = std::min(static_cast<std::size_t>(count), m->size - m->pos);
    std::memcpy(out, m->data + m->pos, n);
    m->pos += n;
    return static_cast<int>(n);
}

// Reads extension blocks up to the first image descriptor; false when there is none.
bool SeekFirstFrame(GifFileType* gif, int& transparentIndex) {
    transparentIndex = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
        if (record == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (record != EXTENSION_RECORD_TYPE) return false;  // terminator before any frame
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
        // In the graphics control block, byte 1 holds the flags and byte 4 the transparent index.
        // Bit 0 of the flags says whether that index is used, and the last such block before the
        // frame wins.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            transparentIndex = (block[1] & 1) ? block[4] : -1;
        // The remaining sub-blocks must be consumed so that the next record type is read from the
        // right place.
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
        }
    }
}

bool ReadFrame(GifFileType* gif, int transparentIndex, Bitmap& canvas) {
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || desc.Width <= 0 || desc.Height <= 0) return false;
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    // Interlaced frames store rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...; then the odd rows.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    // For a 10-row interlaced frame the lines arrive as rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    for (int pass = 0; pass < passes; ++pass) {
        const int step = desc.Interlace ? kStep[pass] : 1;
        for (int row = desc.Interlace ? kStart[pass] : 0; row < desc.Height; row += step) {
            // Every line is read even when it falls off the canvas, so the decoder stays in step
            // with the stream.
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
            const int y = desc.Top + row;
            // A frame may sit partly outside the logical screen; those rows and columns are
            // dropped.
            if (y < 0 || y >= canvas.Height()) continue;
            std::uint8_t* out = canvas.Row(y);
            for (int col = 0; col < desc.Width; ++col) {
                const int x = desc.Left + col;
                if (x < 0 || x >= canvas.Width() || line[col] == transparentIndex) continue;
                if (line[col] >= map->ColorCount) continue;  // outside the palette: leave transparent
                const GifColorType& c = map->Colors[line[col]];
                std::uint8_t* p = out + x * 4;
                p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red, p[3] = 255;
            }
        }
    }
    return true;
}

}  // namespace

Bitmap DecodeGif(std::span<const std::uint8_t> bytes) {
    GifMemory memory{bytes.data(), bytes.size(), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&memory, ReadProc, &error);
    if (!gif) return {};
    Bitmap result;
    int transparentIndex = -1;
    try {
        if (SeekFirstFrame(gif, transparentIndex)) {
            const GifImageDesc& desc = gif->Image;
            // A zero logical screen takes the frame's extent.
            const long width = gif->SWidth > 0 ? gif->SWidth : long{desc.Left} + desc.Width;
            const long height = gif->SHeight > 0 ? gif->SHeight : long{desc.Top} + desc.Height;
            // Both the canvas and the frame must pass the budget, since the line buffer is sized
            // from the frame's width.
            if (AdmitPicture(width, height) && AdmitPicture(desc.Width, desc.Height)) {
                Bitmap canvas(static_cast<int>(width), static_cast<int>(height));  // transparent
                if (ReadFrame(gif, transparentIndex, canvas)) result = std::move(canvas);
            }
        }
    } catch (const std::bad_alloc&) {
        result = {};
    }
    // Reached on every path after a successful open, including after a caught bad_alloc.
    DGifCloseFile(gif, &error);
    return result;
}

}  // namespace km::platform::detail
