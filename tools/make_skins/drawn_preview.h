// Every skin of a skin folder drawn by the program's own frame composition, as the converter
// and the skin list will show it: around landscape, portrait and small photos, and alone on the
// catalogue's 120 x 120 thumbnail square.
#pragma once
#include <filesystem>

namespace km::tools {

/// Writes one PNG per skin and size into out (and the corners of the large ones enlarged), and
/// "sheet.png" with all of them.
bool WriteDrawnPreviews(const std::filesystem::path& skinFolder, const std::filesystem::path& out);

}  // namespace km::tools
