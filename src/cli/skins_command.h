// `kelvamiron-cli skins list|rebuild|hide NAME`: the frame skins in the skin folder.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "skins/skin_catalogue.h"

namespace km::cli {

/// The catalogue of skinFolder, rebuilt (thumbnails included) when it is missing or stale.
/// err receives a line when a rebuild happens; errIsTerminal shows its progress.
skins::SkinCatalogue LoadOrRebuildCatalogue(const std::filesystem::path& skinFolder,
                                            std::ostream& err, bool errIsTerminal);

/// Runs `skins ...`; returns the exit status.
int RunSkins(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             bool errIsTerminal);

}  // namespace km::cli
