// Imports arbitrary bytes as a configuration key file into an empty in-memory store, loads the
// settings from it as the program does after an import (values out of range replaced), then
// exports the store and imports that file again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "platform/registry.h"
#include "scratch_folder.h"
#include "settings/app_settings.h"
#include "settings/config_export.h"

namespace {

using namespace km::settings;
using km::platform::UiLanguage;

const km::fuzz::ScratchFolder& Folder() {
    static const km::fuzz::ScratchFolder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = Folder();
    const std::string path = folder.Write("settings.reg", std::span(data, size)).string();
    const UiLanguage language = (size & 1) ? UiLanguage::Korean : UiLanguage::English;

    const auto registry = km::platform::Registry::OpenInMemory();
    AppSettings app;
    km::engine::ConversionOptions options;
    std::vector<km::engine::ReplacedValue> replaced;
    const ConfigResult imported = ImportConfiguration(*registry, path, language, [&] {
        LoadAppSettings(*registry, app, options, folder.Path(), language, &replaced);
    });
    if (!imported.ok) return 0;

    const std::string exported = (folder.Path() / "exported.reg").string();
    (void)ExportConfiguration(*registry, exported, language, [] { return true; });
    const auto again = km::platform::Registry::OpenInMemory();
    (void)ImportConfiguration(*again, exported, language, [] {});
    return 0;
}
