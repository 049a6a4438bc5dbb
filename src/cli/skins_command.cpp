/*
 * Implements the skins subcommands list, rebuild and hide on the skin folder's catalogue. Each
 * command gets the catalogue through LoadOrRebuildCatalogue, which rebuilds it when loading
 * returns nothing. A rebuild writes thumbnails through SaveResultImage and shows its percent
 * progress on err only when err is a terminal. Entry 0 of the catalogue is left out of listing,
 * hiding and the skin count.
 */
#include "cli/skins_command.h"

#include <algorithm>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/convert_command.h"
#include "engine/image_io.h"
#include "engine/text_format.h"
#include "platform/ui_language.h"
#include "skins/skin_folder.h"

namespace km::cli {

namespace {

// Wraps SaveResultImage as the catalogue's thumbnail encoder, passing the picture, path and
// quality through.
skins::ThumbnailEncoder JpegEncoder() {
    return [](imaging::PhotoBuffer& picture, const std::filesystem::path& path, int quality) {
        return engine::SaveResultImage(picture, path, 0, quality);
    };
}

skins::RebuildResult Rebuild(const std::filesystem::path& skinFolder, std::ostream& err, bool errIsTerminal) {
    skins::RebuildCallbacks callbacks;
    if (errIsTerminal) {
        // Progress rewrites a single line using a carriage return, and the flush makes each
        // percent appear at once.
        callbacks.progress = [&err](int percent) { err << "\r" << percent << "% " << std::flush; };
    }
    skins::RebuildResult result =
        skins::RebuildSkinCatalogue(skinFolder, platform::CurrentUiLanguage(), JpegEncoder(), callbacks);
    // "\r\033[K" returns to the start of the line and clears it, so the last percent does not stay
    // in front of later output.
    if (errIsTerminal) err << "\r\033[K" << std::flush;
    return result;
}

const char* TypeName(skins::FrameType type) {
    switch (type) {
        case skins::FrameType::Opaque: return "opaque";
        case skins::FrameType::Transparent: return "transparent";
        case skins::FrameType::TransparentFit: return "transparent_fit";
    }
    // Reached only for a value outside the three enumerators named above.
    return "?";
}

int List(const std::filesystem::path& skinFolder, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const skins::SkinCatalogue catalogue = LoadOrRebuildCatalogue(skinFolder, err, errIsTerminal);
    out << "index\ttitle\tdefinition\ttype\tdirection\tusable\n";
    std::vector<std::filesystem::path> listed;
    // Starts at 1 because entry 0 is not listed; the printed index is the position in the
    // catalogue.
    for (std::size_t i = 1; i < catalogue.skins.size(); ++i) {
        const skins::FrameSkin& skin = catalogue.skins[i];
        listed.push_back(skin.definitionPath.filename());
        out << i << '\t' << skin.title << '\t' << skin.definitionPath.filename().string() << '\t'
            << TypeName(skin.type) << '\t' << skin.direction << "\tyes\n";
    }
    // Definition files the catalogue left out cannot be drawn: name them too.
    for (const skins::DefinitionFile& file : skins::ListDefinitionFiles(skinFolder)) {
        // Matching is by file name only, so a definition file whose name a listed skin already has
        // is not printed again.
        if (std::find(listed.begin(), listed.end(), file.path.filename()) != listed.end()) continue;
        out << "-\t\t" << file.path.filename().string() << "\t\t\tno\n";
    }
    return kExitOk;
}

int Hide(const std::filesystem::path& skinFolder, const std::string& name, std::ostream& out,
         std::ostream& err, bool errIsTerminal) {
    skins::SkinCatalogue catalogue = LoadOrRebuildCatalogue(skinFolder, err, errIsTerminal);
    const int index = skins::FindSkinIndex(catalogue, skins::ResolveSkinName(name, skinFolder));
    // An index of 0 or below means the name matched no usable skin.
    if (index <= 0) {
        err << "kelvamiron-cli: " << engine::FormatText(kTextNoSuchSkin(), name.c_str()) << '\n';
        return kExitUsage;
    }
    // Any HideResult other than Hidden is reported as a file failure rather than a usage error.
    if (skins::HideSelectedSkin(catalogue, index, skinFolder) != skins::HideResult::Hidden) {
        err << "kelvamiron-cli: " << engine::FormatText(kTextCannotHideSkin(), name.c_str()) << '\n';
        return kExitFileFailed;
    }
    out << engine::FormatText(kTextSkinHidden(), name.c_str()) << '\n';
    return kExitOk;
}

}  // namespace

skins::SkinCatalogue LoadOrRebuildCatalogue(const std::filesystem::path& skinFolder, std::ostream& err,
                                            bool errIsTerminal) {
    if (auto loaded = skins::LoadSkinCatalogue(skinFolder, platform::CurrentUiLanguage())) return *loaded;
    err << "kelvamiron-cli: " << kTextRebuildingSkins() << '\n';
    return Rebuild(skinFolder, err, errIsTerminal).catalogue;
}

int RunSkins(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const std::filesystem::path skinFolder = skins::SkinFolder();
    if (args.size() == 1 && args[0] == "list") return List(skinFolder, out, err, errIsTerminal);
    if (args.size() == 1 && args[0] == "rebuild") {
        const skins::RebuildResult result = Rebuild(skinFolder, err, errIsTerminal);
        if (result.status != skins::RebuildStatus::Written) {
            err << "kelvamiron-cli: " << kTextCatalogueNotWritten() << '\n';
            return kExitFileFailed;
        }
        // The count leaves out entry 0, so a catalogue of 5 entries reports 4 skins.
        out << engine::FormatText(kTextSkinsFound(), static_cast<int>(result.catalogue.skins.size()) - 1) << '\n';
        return kExitOk;
    }
    if (args.size() == 2 && args[0] == "hide") return Hide(skinFolder, args[1], out, err, errIsTerminal);
    // Any other shape of arguments prints the skins usage to err.
    err << kTextSkinsUsage();
    return kExitUsage;
}

}  // namespace km::cli
