// Setting option fields by name from the command line ("resizeLength=800", "marks.1.markColor=0xff0000").
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/conversion_options.h"

namespace km::cli {

/// Sets one field from FIELD=VALUE text. Returns the usage error (naming the field) or nothing.
std::optional<std::string> SetOptionField(engine::ConversionOptions& options, std::string_view assignment);

/// Every field SetOptionField reaches with its value in the form it takes.
std::vector<std::pair<std::string, std::string>> OptionFieldValues(const engine::ConversionOptions& options);

/// The names that SetOptionField accepts, for the help text.
std::vector<std::string> OptionFieldNames();

}  // namespace km::cli
