// Writing a skin design out as the files a user's skin folder holds.
#pragma once
#include <filesystem>
#include <string>

#include "platform/graphics/raster.h"
#include "skin_designs.h"

namespace km::tools {

/// The frame bitmap of one art: the picture area filled with its background colour unless the
/// art has alpha.
platform::Bitmap PaintFrameArt(const FrameArt& art);

/// The definition file's text (LF line ends, ASCII).
std::string DefinitionText(const SkinDesign& skin);

/// Writes stem + ".ini" and every bitmap into folder; false (with a line on stderr) on failure.
bool WriteSkin(const SkinDesign& skin, const std::filesystem::path& folder);

}  // namespace km::tools
