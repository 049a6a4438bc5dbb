// `kelvamiron-cli settings ...`: the stored options, the preset slots, and the configuration file.
#pragma once
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "platform/registry.h"

namespace km::cli {

/// The user's store (KELVAMIRON_REGISTRY, else the configuration folder); a problem with it
/// (a damaged file moved aside) is told on err once.
std::unique_ptr<platform::Registry> OpenUserStore(std::ostream& err);
/// Makes the stored picture budget (settings pixel-limit) this process's, or the default when
/// none is stored; KELVAMIRON_PIXEL_LIMIT still overrides either.
void ApplyStoredPixelLimit(std::ostream& err);

/// Where `convert` takes its options from.
struct OptionsSource {
    bool factoryDefaults = false;          // --defaults
    std::optional<int> preset;             // --preset N (1..30); none: slot 0
    std::optional<std::string> settingsFile;  // --settings FILE.reg: an exported configuration
};

/// The options convert starts from, or the usage error. The user's store is never written.
std::optional<std::string> LoadStartingOptions(const OptionsSource& source, engine::ConversionOptions& options,
                                               std::ostream& err);

/// Runs `settings ...`; returns the exit status.
int RunSettings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace km::cli
