// Decodes arbitrary bytes as a source photo file the way a conversion reads it: the size probe,
// then the decode and the conversion of an embedded ICC profile to sRGB. JPEG goes through the
// engine's adapter (with a DCT scale hint, and the whole-file RGB reader too); the other kinds
// through the graphics layer the engine hands them to, so their targets need no engine build.
// Built once per kind (KM_FUZZ_KIND): inputs of other kinds are refused so each target's corpus
// stays on its decoder.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/color_management.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/raster.h"
#include "platform/graphics/text_render.h"
#include "scratch_folder.h"
#if KM_FUZZ_JPEG
#include "engine/image_io.h"
#include "platform/graphics/jpeg_file.h"
#endif

namespace {

using km::platform::ImageKind;
constexpr ImageKind kKind = ImageKind::KM_FUZZ_KIND;
// Each picture is held to what a computer with little memory would allow, so that a file
// claiming a picture the program refuses on such a computer is not mistaken for a finding
// under the fuzzer's own 1024 MB limit, while anything else that grows still is.
constexpr std::size_t kPictureBytes = std::size_t{256} << 20;

const km::fuzz::ScratchFolder& Folder() {
    static const km::fuzz::ScratchFolder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    km::platform::SetPictureByteLimit(kPictureBytes);
    // Metafile text is drawn only with a GUI application, as in the program.
    if (kKind == ImageKind::Emf) km::platform::PrepareTextRendering();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (km::platform::SniffImageKind(bytes) != kKind) return -1;
    const auto path = Folder().Write("photo", bytes);
    // The size picks the colour path (and for JPEG the scale), so one corpus reaches them all.
    const bool managed = (size & 1) != 0;
#if KM_FUZZ_JPEG
    const km::engine::SourceInfo info = km::engine::ProbeSourceImage(path);
    km::engine::DecodeHint hint;
    if (size & 2) hint = {info.width / ((size & 4) ? 8 : 3), info.height / ((size & 8) ? 2 : 5)};
    (void)km::engine::LoadSourceBitmap(path, !managed, hint);
    int width = 0, height = 0;
    (void)km::platform::JpegFile::ReadRgb(path, width, height);
#else
    (void)km::platform::ProbeImageFile(path);
    // HEIF and WebP also carry their Exif block, profile and own turn, read apart from the picture.
    if (kKind == ImageKind::Heif || kKind == ImageKind::Webp) (void)km::platform::ReadEmbeddedMetadata(path);
    std::vector<std::uint8_t> icc;
    km::platform::Bitmap bitmap = km::platform::DecodeImageFile(path, &icc);
    if (managed && !icc.empty() && !bitmap.IsEmpty()) km::platform::ConvertToSrgb(bitmap, icc);
#endif
    return 0;
}
