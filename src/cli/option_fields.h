// Setting option fields by name from the command line ("resizeLength=800", "marks.1.markColor=0xff0000",
// "marks.1.markPosition=bottom-right"), listing them, and telling which loaded values were replaced.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/option_fields.h"
#include "engine/output_naming.h"
#include "platform/ui_language.h"

namespace km::cli {

/// Sets one field from FIELD=VALUE text. Returns the usage error (naming the field) or nothing.
std::optional<std::string> SetOptionField(engine::ConversionOptions& options, std::string_view assignment);

/// Every field SetOptionField reaches with its value in the form it takes.
std::vector<std::pair<std::string, std::string>> OptionFieldValues(const engine::ConversionOptions& options);

/// The names that SetOptionField accepts ("marks.N.markColor" for the indexed ones).
std::vector<std::string> OptionFieldNames();

/// The `convert --list-fields` text: every field with its range, default and meaning, the
/// names of its values, an example name for each naming scheme (built for `today`).
std::string ListFieldsText(platform::UiLanguage language, const engine::LocalDate& today);

/// One "kelvamiron-cli: [where: ]…" line on err per replaced value; where may be empty.
void ReportReplacedValues(std::ostream& err, const std::vector<engine::ReplacedValue>& replaced,
                          std::string_view where = {});

}  // namespace km::cli
