#include "engine/image_io.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/jpeg_file.h"
#include "platform/graphics/color_management.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/image_encode.h"
#include "platform/regular_file.h"

namespace km::engine {
namespace {

// Enough for every magic number the sniffer knows, the metafile header included.
constexpr std::size_t kHeadBytes = 128;

platform::ImageKind SniffFile(const std::filesystem::path& path) {
    const auto head = platform::ReadRegularFile(path, kHeadBytes);
    if (!head) return platform::ImageKind::Unknown;
    return platform::SniffImageKind(*head);
}

// libjpeg's scaled size is the full size divided by the denominator, rounded up.
int ChooseScaleDenom(const std::filesystem::path& path, DecodeHint hint) {
    if (hint.minWidth <= 0 && hint.minHeight <= 0) return 1;
    const auto header = ProbeJpeg(path);
    if (!header) return 1;
    for (const int denom : {8, 4, 2}) {
        const int width = (header->width + denom - 1) / denom, height = (header->height + denom - 1) / denom;
        if (width >= hint.minWidth && height >= hint.minHeight) return denom;
    }
    return 1;
}

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
    return path.parent_path() / ("." + path.filename().string() + suffix);
}

bool WriteJpeg(imaging::PhotoBuffer& buffer, const std::filesystem::path& path, int quality,
               const platform::CancelToken& cancel) {
    quality = std::clamp(quality, 1, 100);
    if (quality < 90) return WriteStandardJpeg(path, buffer, quality, cancel);
    // The adapter wants top-down rows: reverse them in place and back rather than copy.
    if (!JpegFile::FlipRows(buffer.Data(), buffer.Stride(), buffer.Height())) return false;
    const bool ok = JpegFile::WriteRgb(path, buffer.Data(), buffer.Width(), buffer.Height(), 1, quality, cancel) == 1;
    JpegFile::FlipRows(buffer.Data(), buffer.Stride(), buffer.Height());
    return ok;
}

bool WriteResult(imaging::PhotoBuffer& buffer, const std::filesystem::path& path, int fileType, int quality,
                 const platform::CancelToken& cancel) {
    switch (fileType) {
    case 0: return WriteJpeg(buffer, path, quality, cancel);
    case 1: return platform::EncodeBmp(path, buffer.View(), cancel);
    case 2: return platform::EncodePng(path, buffer.View(), cancel);
    case 3: return platform::EncodeTiff(path, buffer.View(), cancel);
    default: return false;
    }
}

}  // namespace

SourceInfo ProbeSourceImage(const std::filesystem::path& path) {
    SourceInfo info;
    if (SniffFile(path) == platform::ImageKind::Jpeg) {
        if (const auto header = ProbeJpeg(path)) {
            info = {header->width, header->height, true};
        }
    } else if (const auto size = platform::ProbeImageFile(path)) {
        info = {size->width, size->height, false};
    }
    if (info.width <= 0 || info.height <= 0) info = {};
    return info;
}

platform::Bitmap LoadSourceBitmap(const std::filesystem::path& path, bool isSrgb, DecodeHint hint,
                                  const platform::CancelToken& cancel) {
    platform::Bitmap bitmap;
    std::vector<std::uint8_t> icc;
    if (SniffFile(path) == platform::ImageKind::Jpeg) {
        ScaledJpeg decoded = DecodeJpegScaled(path, ChooseScaleDenom(path, hint), cancel);
        bitmap = std::move(decoded.bitmap);
        icc = std::move(decoded.iccProfile);
    } else {
        bitmap = platform::DecodeImageFile(path, &icc, cancel);
    }
    // A profile that lcms2 cannot use leaves the pixels as decoded, as an unmanaged decode would.
    if (!isSrgb && !icc.empty() && !bitmap.IsEmpty()) platform::ConvertToSrgb(bitmap, icc, cancel);
    if (cancel.Requested()) return {};  // a picture stopped half way is of no use
    return bitmap;
}

int OrientationToRotateFlip(int orientation) {
    static constexpr int kTransform[9] = {0, 0, 4, 2, 6, 5, 1, 7, 3};
    return orientation >= 0 && orientation <= 8 ? kTransform[orientation] : 0;
}

void RotateFlip(platform::Bitmap& bitmap, int rotateFlipType) {
    if (rotateFlipType <= 0 || rotateFlipType > 7 || bitmap.IsEmpty()) return;
    const int turns = rotateFlipType & 3;
    const bool mirror = rotateFlipType >= 4;
    const int w = bitmap.Width(), h = bitmap.Height();
    platform::Bitmap out(turns % 2 ? h : w, turns % 2 ? w : h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bitmap.Row(y);
        for (int x = 0; x < w; ++x, src += 4) {
            // Where (x, y) lands after the clockwise quarter turns, then the mirror.
            int dx = x, dy = y;
            if (turns == 1) dx = h - 1 - y, dy = x;
            if (turns == 2) dx = w - 1 - x, dy = h - 1 - y;
            if (turns == 3) dx = y, dy = w - 1 - x;
            if (mirror) dx = out.Width() - 1 - dx;
            std::copy_n(src, 4, out.Row(dy) + dx * 4);
        }
    }
    out.SetOpaque(bitmap.IsOpaque());
    bitmap = std::move(out);
}

bool SaveResultImage(imaging::PhotoBuffer& buffer, const std::filesystem::path& path, int fileType,
                     int jpegQuality, const platform::CancelToken& cancel) {
    if (fileType < 0 || fileType > 3 || buffer.IsEmpty()) return false;
    const std::filesystem::path temporary = TemporaryPathBeside(path);
    bool ok = false;
    try {
        ok = WriteResult(buffer, temporary, fileType, jpegQuality, cancel);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::error_code error;
    if (ok) {
        std::filesystem::rename(temporary, path, error);
        ok = !error;
    }
    if (!ok) std::filesystem::remove(temporary, error);
    return ok;
}

}  // namespace km::engine
