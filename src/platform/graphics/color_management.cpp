/*
 * Converts decoded BGRA bitmaps in place from their embedded ICC profile to sRGB with lcms2, and
 * tells whether a profile's description mentions sRGB. ConvertToSrgb opens the profile from
 * memory, creates an sRGB profile, and picks a path by the profile's colour space. RGB gets a
 * row-by-row BGRA transform; grey needs every pixel to have B = G = R and goes through a 256-entry
 * table. Small owning handles close profiles and transforms on every return.
 */
#include "platform/graphics/color_management.h"

#include <array>
#include <string>

#include <lcms2.h>

namespace km::platform {
namespace {

// Closes whatever lcms2 handed out, on every path out of a function.
struct ProfileHandle {
    cmsHPROFILE handle = nullptr;
    explicit ProfileHandle(cmsHPROFILE h) : handle(h) {}
    ~ProfileHandle() { if (handle) cmsCloseProfile(handle); }
    // Copying is deleted so that only one handle ever closes a given profile.
    ProfileHandle(const ProfileHandle&) = delete;
    ProfileHandle& operator=(const ProfileHandle&) = delete;
};

// Inside ConvertRgb and ConvertGrey, the transform is deleted when they return, before
// ConvertToSrgb's ProfileHandles close the profiles it was built from.
struct TransformHandle {
    cmsHTRANSFORM handle = nullptr;
    explicit TransformHandle(cmsHTRANSFORM h) : handle(h) {}
    ~TransformHandle() { if (handle) cmsDeleteTransform(handle); }
    TransformHandle(const TransformHandle&) = delete;
    TransformHandle& operator=(const TransformHandle&) = delete;
};

cmsHPROFILE OpenProfile(std::span<const std::uint8_t> bytes) {
    // Empty input or input over 0x7FFFFFFF bytes gives null, so the length passed to lcms2 never
    // narrows.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return nullptr;
    return cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
}

// False too when cancelled.
bool IsGrey(const Bitmap& bitmap, const CancelToken& cancel) {
    // Only B, G and R are compared; alpha is ignored. The scan stops at the first coloured pixel,
    // with no pixels changed.
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (cancel.Requested()) return false;
        const std::uint8_t* p = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

bool ConvertRgb(Bitmap& bitmap, cmsHPROFILE source, cmsHPROFILE srgb, const CancelToken& cancel) {
    // Input and output are the same buffer, converted one row at a time. cmsFLAGS_COPY_ALPHA
    // carries the fourth byte through unchanged.
    const TransformHandle transform(cmsCreateTransform(source, TYPE_BGRA_8, srgb, TYPE_BGRA_8,
                                                       INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
    if (!transform.handle) return false;
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (cancel.Requested()) return false;
        cmsDoTransform(transform.handle, bitmap.Row(y), bitmap.Row(y), static_cast<cmsUInt32Number>(bitmap.Width()));
    }
    return true;
}

// A grey picture has only 256 possible inputs: transform each once, then look them up.
bool ConvertGrey(Bitmap& bitmap, cmsHPROFILE source, cmsHPROFILE srgb, const CancelToken& cancel) {
    // The grey check runs before any pixel is touched, so a coloured picture returns false
    // unchanged.
    if (!IsGrey(bitmap, cancel)) return false;
    const TransformHandle transform(cmsCreateTransform(source, TYPE_GRAY_8, srgb, TYPE_BGR_8,
                                                       INTENT_PERCEPTUAL, 0));
    if (!transform.handle) return false;
    std::array<std::uint8_t, 256> grey{};
    for (int i = 0; i < 256; ++i) grey[i] = static_cast<std::uint8_t>(i);
    std::array<std::uint8_t, 256 * 3> bgr{};
    // One call converts inputs 0..255 into 768 bytes of B, G, R triples.
    cmsDoTransform(transform.handle, grey.data(), bgr.data(), 256);
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (cancel.Requested()) return false;
        std::uint8_t* p = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
            // Since B = G = R, p[0] stands for the grey level. For example, level 10 reads
            // bgr[30..32]; alpha p[3] stays as it was.
            const std::uint8_t* out = &bgr[p[0] * 3];
            p[0] = out[0], p[1] = out[1], p[2] = out[2];
        }
    }
    return true;
}

}  // namespace

bool ConvertToSrgb(Bitmap& bitmap, std::span<const std::uint8_t> iccProfile, const CancelToken& cancel) {
    if (bitmap.IsEmpty()) return false;
    const ProfileHandle source(OpenProfile(iccProfile));
    if (!source.handle) return false;
    const ProfileHandle srgb(cmsCreate_sRGBProfile());
    if (!srgb.handle) return false;
    // Any other space, CMYK for instance, returns false before any pixel is touched.
    switch (cmsGetColorSpace(source.handle)) {
    case cmsSigRgbData: return ConvertRgb(bitmap, source.handle, srgb.handle, cancel);
    case cmsSigGrayData: return ConvertGrey(bitmap, source.handle, srgb.handle, cancel);
    default: return false;
    }
}

bool IccProfileNamesSrgb(std::span<const std::uint8_t> iccProfile) {
    const ProfileHandle profile(OpenProfile(iccProfile));
    if (!profile.handle) return false;
    // The first call, with no buffer, returns the length needed; 0 means the profile has no
    // English description.
    const cmsUInt32Number size = cmsGetProfileInfoASCII(profile.handle, cmsInfoDescription, "en", "US", nullptr, 0);
    if (size == 0) return false;
    std::string description(size, '\0');
    cmsGetProfileInfoASCII(profile.handle, cmsInfoDescription, "en", "US", description.data(), size);
    // The match is case-sensitive: "srgb" alone does not count.
    return description.find("sRGB") != std::string::npos;
}

}  // namespace km::platform
