// Decodes arbitrary bytes as a source photo file through the engine's entry points: the size
// probe, then the decode with colour management and a DCT scale hint (and for JPEG the whole-file
// RGB reader too). Built once per kind (KM_FUZZ_KIND): inputs of other kinds are refused so
// each target's corpus stays on its decoder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/image_io.h"
#include "engine/jpeg_file.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/text_render.h"
#include "scratch_folder.h"

namespace {

using km::platform::ImageKind;
constexpr ImageKind kKind = ImageKind::KM_FUZZ_KIND;

const km::fuzz::ScratchFolder& Folder() {
    static const km::fuzz::ScratchFolder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Metafile text is drawn only with a GUI application, as in the program.
    if (kKind == ImageKind::Emf) km::platform::PrepareTextRendering();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (km::platform::SniffImageKind(bytes) != kKind) return -1;
    const auto path = Folder().Write("photo", bytes);

    const km::engine::SourceInfo info = km::engine::ProbeSourceImage(path);
    // The size picks the hint, so one corpus reaches every DCT scale and both colour paths.
    km::engine::DecodeHint hint;
    if (size & 2) hint = {info.width / ((size & 4) ? 8 : 3), info.height / ((size & 8) ? 2 : 5)};
    (void)km::engine::LoadSourceBitmap(path, (size & 1) != 0, hint);

    if constexpr (kKind == ImageKind::Jpeg) {
        int width = 0, height = 0;
        (void)km::engine::JpegFile::ReadRgb(path, width, height);
    }
    return 0;
}
