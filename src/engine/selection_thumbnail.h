// The small picture of the file list's selected photo that the frame page's sample box shows:
// the photo's Exif thumbnail when it has one, else the photo itself drawn at 100 pixels on its
// shorter side; turned upright by the Exif orientation and saved as JPEG quality 80.
#pragma once
#include <filesystem>

#include "metadata/photo_info.h"

namespace km::engine {

struct SelectionThumbnail {
    bool written = false;  // the picture is at thumbnailPath; otherwise that file is gone
    int photoWidth = 0;    // the photo's own size after the automatic turn; 0 when unknown
    int photoHeight = 0;
};

/// Reads photo's metadata into info (Exif thumbnail extracted) and writes the picture to
/// thumbnailPath, replacing or deleting what was there. autoRotate turns it (and exchanges the
/// photo's width and height for orientations 5 to 8).
SelectionThumbnail MakeSelectionThumbnail(const std::filesystem::path& photo,
                                          const std::filesystem::path& thumbnailPath, bool autoRotate,
                                          metadata::PhotoInfo& info);

/// The fallback picture's size for a photo: 100 on the shorter side, the longer side scaled
/// by the same factor and rounded half up; 0 x 0 for an empty photo.
struct ThumbnailSize {
    int width = 0, height = 0;
};
ThumbnailSize FallbackThumbnailSize(int photoWidth, int photoHeight);

}  // namespace km::engine
