// Factory options with small results written straight into one folder, as the run tests want.
#pragma once
#include <filesystem>

#include "engine/conversion_options.h"

namespace km::test {

inline engine::ConversionOptions SmallResultsIn(const std::filesystem::path& folder, int length) {
    engine::ConversionOptions options;
    engine::ResetOptions(options);
    options.resizeLength = length;
    options.folderMode = 2;
    options.makeSubFolder = 0;
    options.outputPath = folder.string();
    return options;
}

}  // namespace km::test
