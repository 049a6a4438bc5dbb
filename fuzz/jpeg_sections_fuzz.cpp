// Feeds arbitrary bytes to the section reader (which runs the Exif parser, with or without
// the carry-over's edits), stamps every Exif section, writes the list and reads it back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "metadata/exif_parser.h"
#include "metadata/jpeg_sections.h"
#include "metadata/photo_info.h"
#include "metadata/software_stamp.h"

namespace {

using namespace km::metadata;

// The input's size picks the carry-over settings, so one corpus reaches every edit.
ExifRewrite RewriteFor(std::size_t size) {
    ExifRewrite rewrite{.width = 7, .height = 5};
    rewrite.keepOrientation = (size & 4) != 0;
    rewrite.keepSourceDensity = (size & 1) != 0;
    rewrite.dpi = rewrite.keepSourceDensity ? 0 : 72;
    return rewrite;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const ExifRewrite rewrite = RewriteFor(size);
    PhotoInfo info;
    JfifDensity density = ResetDensity(rewrite.keepSourceDensity ? 0 : 1);
    JpegSections sections;
    const bool rewriting = (size & 2) != 0;
    sections.ParseStream(file, WantMetadata | WantImageData, {&info, &density, rewriting ? &rewrite : nullptr});
    for (JpegSection& section : sections.Sections())
        if (IsExifSection(section)) StampSoftwareTag(section.data);

    // The stamp on its own, over bytes that need not even begin like an Exif section.
    std::vector<std::uint8_t> raw(file.begin(), file.end());
    StampSoftwareTag(raw);

    const std::vector<std::uint8_t> written = sections.Serialize((size & 8) != 0, (size & 16) != 0, density);
    JpegSections again;
    PhotoInfo infoAgain;
    again.ParseStream(written, WantMetadata | WantImageData, {&infoAgain, nullptr, nullptr});
    sections.RetainMetadata();
    return 0;
}
