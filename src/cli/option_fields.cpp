/*
 * Applies FIELD=VALUE assignments to a ConversionOptions through the engine's table of option
 * fields, and turns that table into the name list, the value list and the --list-fields help.
 * SetOptionField finds the field by name, then parses the value by the field's kind: number or
 * code, colour, or text. Each kind has its own checks and an English error message naming the
 * field. Only fields flagged commandLine are listed or named, and indexed fields appear as one
 * pattern such as marks.N.markColor.
 */
#include "cli/option_fields.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ostream>

#include "cli/cli_texts.h"
#include "metadata/mark_placeholders.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace km::cli {

namespace {

using engine::ConversionOptions;
using engine::FieldKind;
using engine::FieldRef;
using engine::OptionField;

std::optional<long long> ParseInteger(std::string_view text) {
    long long value = 0;
    int base = 10;
    // A 0x or 0X prefix switches to base 16 only when digits follow: "0x1F" gives 31, while "0x"
    // alone stays base 10, stops at the x and is rejected.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Trailing text, an overflow of long long or a leading '+' all fail, since from_chars must
    // consume the whole text.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// 0xRRGGBB as people write colours, or a decimal COLORREF (0x00BBGGRR) as the record stores it.
std::optional<long long> ParseColor(std::string_view text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const auto value = ParseInteger(text);
    // The range check comes before any swap, so both forms are limited to 0 to 0xFFFFFF; a decimal
    // value is returned unchanged.
    if (!value || *value < 0 || *value > 0xFFFFFF) return std::nullopt;
    const auto v = static_cast<std::uint32_t>(*value);
    if (!hex) return v;
    // Swaps the red and blue bytes: 0xFF8000 becomes 0x0080FF.
    return (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string FieldProblem(const std::string& name, const std::string& problem) {
    return "option field " + Quoted(name) + ": " + problem;
}

std::optional<std::string> SetNumberField(ConversionOptions& options, FieldRef ref, const std::string& name,
                                          std::string_view value) {
    const OptionField& field = *ref.field;
    std::optional<long long> parsed = ParseInteger(value);
    // For markPosition, a text that is not a number may be a position name, turned into its number
    // before the range check.
    if (field.name == "markPosition" && !parsed) {
        if (const auto position = engine::MarkPositionFromName(value)) parsed = *position;
    }
    if (!parsed || !engine::IsAllowedNumber(field, *parsed)) {
        // Fields with codes get their list of allowed values in the message; others get their
        // minimum and maximum.
        if (!field.codes.empty()) {
            return FieldProblem(name, "value " + Quoted(value) + " is not one of " +
                                          engine::RangeText(field, platform::UiLanguage::English));
        }
        std::string problem = "value " + Quoted(value) + " is not a whole number from " +
                              std::to_string(field.minimum) + " to " + std::to_string(field.maximum);
        if (field.name == "markPosition") problem += " or a position name (top-left ... bottom-right)";
        return FieldProblem(name, problem);
    }
    engine::SetNumber(options, ref, *parsed);
    return std::nullopt;
}

std::optional<std::string> SetTextField(ConversionOptions& options, FieldRef ref, const std::string& name,
                                        std::string_view value) {
    const OptionField& field = *ref.field;
    if (engine::KindOf(field) == FieldKind::MarkText) {
        // For mark texts SetText itself enforces the length limit; on failure the size is measured
        // again only to report it, in the ANSI code page when that can hold the text, else in
        // UTF-8.
        if (engine::SetText(options, ref, std::string(value))) return std::nullopt;
        // Kept in the ANSI code page where it holds the text, else in UTF-8.
        const platform::UiLanguage language = platform::CurrentUiLanguage();
        const bool ansi = platform::AnsiCanHold(value, language);
        const std::size_t bytes = platform::Utf8ToAnsi(value, ansi ? platform::AnsiCodePage(language)
                                                                    : platform::CodePage::Utf8).size();
        return FieldProblem(name, "text too long to be kept (" + std::to_string(bytes) + " bytes in " +
                                      (ansi ? std::string(platform::AnsiCodePageName(language)) : std::string("UTF-8")) +
                                      ", at most " + std::to_string(field.maximum) + ")");
    }
    if (!engine::IsAllowedText(field, value)) {
        // Length is counted in UTF-16 units, so a character outside the basic plane counts as two;
        // any other refusal is reported as a bad folder name.
        if (platform::Utf8ToUtf16(value).size() > static_cast<std::size_t>(field.maximum)) {
            return FieldProblem(name, "text longer than " + std::to_string(field.maximum) + " characters");
        }
        return FieldProblem(name, Quoted(value) + " is not a folder name (" +
                                      engine::RangeText(field, platform::UiLanguage::English) + ")");
    }
    engine::SetText(options, ref, std::string(value));
    return std::nullopt;
}

// "default 640", or the default of each instance when they differ (marks of both kinds).
std::string DefaultsText(const OptionField& field, const ConversionOptions& defaults) {
    const auto shown = [&](int i) {
        std::string text = engine::ValueText(defaults, {&field, i});
        const FieldKind kind = engine::KindOf(field);
        return kind == FieldKind::Text || kind == FieldKind::MarkText ? "\"" + text + "\"" : text;
    };
    bool same = true;
    // Each instance's shown text is compared with instance 0's; three differing instances give
    // "N=0...2: a, b, c".
    for (int i = 1; i < engine::InstanceCount(field); ++i) same = same && shown(i) == shown(0);
    if (same) return shown(0);
    std::string text = "N=0..." + std::to_string(engine::InstanceCount(field) - 1) + ": ";
    for (int i = 0; i < engine::InstanceCount(field); ++i) text += (i == 0 ? "" : ", ") + shown(i);
    return text;
}

// The names of a field's values: a short list stays on the meaning's line, a long one gets
// a line per value with the numbers right-aligned (and, for namingScheme, an example name).
void AppendItems(std::string& out, const OptionField& field, platform::UiLanguage language,
                 const engine::LocalDate& today) {
    std::vector<std::string> values, texts;
    std::size_t valueWidth = 0, textWidth = 0, inlineLength = 0;
    for (std::size_t i = 0; i < field.items.size(); ++i) {
        // A field without codes numbers its items from its minimum: minimum 0 gives 0, 1, 2 and so
        // on.
        values.push_back(std::to_string(field.codes.empty() ? static_cast<int>(field.minimum + i) : field.codes[i]));
        const std::string text(field.items[i].In(language));
        texts.push_back(field.name == "markPosition" ? std::string(engine::kMarkPositionNames[i]) + " (" + text + ")"
                                                     : text);
        valueWidth = std::max(valueWidth, values[i].size());
        textWidth = std::max(textWidth, metadata::DisplayWidth(texts[i]));
        // The inline length counts each value, a space, the text's display width and a
        // two-character separator.
        inlineLength += values[i].size() + 1 + metadata::DisplayWidth(texts[i]) + 2;
    }
    const bool examples = field.name == "namingScheme";
    // namingScheme and markPosition always get one line per value; other fields stay inline when
    // the total is at most 80.
    if (!examples && field.name != "markPosition" && inlineLength <= 80) {
        for (std::size_t i = 0; i < values.size(); ++i) out += (i == 0 ? ": " : ", ") + values[i] + " " + texts[i];
        out += "\n";
        return;
    }
    if (examples) out += " (" + std::string(kTextNamingExamplesFor.In(language)) + ")";
    out += ":\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Values are right-aligned after an 8-space indent: with valueWidth 2, the value 5 gets 9
        // spaces before it.
        out += std::string(8 + valueWidth - values[i].size(), ' ') + values[i] + " " + texts[i];
        if (examples) {
            // Example names line up in a column two spaces past the widest text.
            out += std::string(textWidth - metadata::DisplayWidth(texts[i]) + 2, ' ') +
                   engine::NamingSchemeExample(static_cast<int>(i), today);
        }
        out += "\n";
    }
}

// "marks.8.markKind", "markEnabled.x": a field that exists, of a mark that does not.
bool IsFieldOfNoMark(std::string_view name) {
    std::string pattern;
    // After "marks." comes the index, which is replaced up to the next dot: "marks.8.markKind"
    // becomes "marks.N.markKind".
    if (name.starts_with("marks.")) {
        const std::size_t dot = name.find('.', 6);
        if (dot == std::string_view::npos) return false;
        pattern = "marks.N" + std::string(name.substr(dot));
    } else {
        // Other indexed fields end in their index: "markEnabled.x" becomes "markEnabled.N".
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos) return false;
        pattern = std::string(name.substr(0, dot)) + ".N";
    }
    const auto names = OptionFieldNames();
    // Called only after the lookup failed, so a matching pattern means the field exists but that
    // index does not.
    return std::find(names.begin(), names.end(), pattern) != names.end();
}

}  // namespace

std::optional<std::string> SetOptionField(ConversionOptions& options, std::string_view assignment) {
    // The split is at the first '=', so the value itself may contain '='.
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        return "expected FIELD=VALUE, got " + Quoted(assignment);
    }
    const std::string name(assignment.substr(0, equals));
    const std::string_view value = assignment.substr(equals + 1);
    const auto ref = engine::FindOptionField(name);
    if (!ref && IsFieldOfNoMark(name)) return FieldProblem(name, "no such mark");
    if (!ref) return "unknown option field " + Quoted(name) + " (convert --list-fields lists them)";
    switch (engine::KindOf(*ref->field)) {
        case FieldKind::Number: return SetNumberField(options, *ref, name, value);
        case FieldKind::Color: {
            const auto color = ParseColor(value);
            if (!color) return FieldProblem(name, Quoted(value) + " is not a colour (0xRRGGBB, or a decimal COLORREF)");
            engine::SetNumber(options, *ref, *color);
            return std::nullopt;
        }
        case FieldKind::Text:
        case FieldKind::MarkText: return SetTextField(options, *ref, name, value);
    }
    // A kind not handled above sets nothing and reports no problem.
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> OptionFieldValues(const ConversionOptions& options) {
    std::vector<std::pair<std::string, std::string>> values;
    const auto add = [&](const OptionField& field, int index) {
        values.emplace_back(engine::FieldName({&field, index}), engine::ValueText(options, {&field, index}));
    };
    // Fields of the record first, then mark by mark, then the image marks' sizes.
    for (const int count : {1, ConversionOptions::kMarkCount, 4}) {
        for (int i = 0; i < count; ++i) {
            for (const OptionField& field : engine::OptionFields()) {
                if (field.commandLine && engine::InstanceCount(field) == count) add(field, i);
            }
        }
    }
    return values;
}

std::vector<std::string> OptionFieldNames() {
    std::vector<std::string> names;
    for (const OptionField& field : engine::OptionFields()) {
        // FieldPattern gives the name with N for indexed fields, the form IsFieldOfNoMark compares
        // against.
        if (field.commandLine) names.push_back(engine::FieldPattern(field));
    }
    return names;
}

std::string ListFieldsText(platform::UiLanguage language, const engine::LocalDate& today) {
    // The defaults are built for the given language and the program folder, so the defaults shown
    // can depend on both.
    const ConversionOptions defaults = engine::DefaultOptions(language, platform::ProgramFolder());
    std::string out(kTextListFieldsIntro.In(language));
    for (const OptionField& field : engine::OptionFields()) {
        if (!field.commandLine) continue;
        out += engine::FieldPattern(field) + "  " + engine::RangeText(field, language) + "  (" +
               std::string(kTextDefaultWord.In(language)) + " " + DefaultsText(field, defaults) + ")\n";
        out += "    " + std::string(field.meaning.In(language));
        // Fields without items end their meaning line here; otherwise AppendItems finishes it.
        if (field.items.empty()) out += "\n";
        else AppendItems(out, field, language, today);
    }
    return out;
}

void ReportReplacedValues(std::ostream& err, const std::vector<engine::ReplacedValue>& replaced,
                          std::string_view where) {
    for (const engine::ReplacedValue& value : replaced) {
        // The prefix where and its colon are left out when where is empty; descriptions use the
        // current UI language.
        err << "kelvamiron-cli: " << where << (where.empty() ? "" : ": ")
            << engine::DescribeReplacement(value, platform::CurrentUiLanguage()) << '\n';
    }
}

}  // namespace km::cli
