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
/// False, with the message on err, when KELVAMIRON_PIXEL_LIMIT is set to anything but a number
/// of megapixels within range: a budget the user meant must not be replaced by another.
bool CheckPixelLimitVariable(std::ostream& err);

/// Where `convert` takes its options from.
struct OptionsSource {
    bool factoryDefaults = false;          // --defaults
    std::optional<int> preset;             // --preset N (1..30); none: slot 0
    std::optional<std::string> settingsFile;  // --settings FILE.reg: an exported configuration
};

/// Why the starting options could not be had.
struct StartingProblem {
    std::string message;
    bool storeUnreadable = false;  // the user's store exists but cannot be read (else a usage error)
};

/// The options convert starts from, or why there are none. The user's store is never written
/// (nor made when there is none: the factory options then). A store that exists but cannot be
/// read (another program's file, damaged, held past the timeout) is a problem, never a silent
/// fall-back to the factory options: --defaults or --settings say to go without it.
std::optional<StartingProblem> LoadStartingOptions(const OptionsSource& source, engine::ConversionOptions& options,
                                                   std::ostream& err);

/// Runs `settings ...`; returns the exit status.
int RunSettings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace km::cli
