#include "cli/option_fields.h"

#include <charconv>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <limits>

#include "platform/codepage.h"

namespace km::cli {

namespace {

using engine::ConversionOptions;
using engine::SignatureMark;

std::optional<long long> ParseInteger(std::string_view text) {
    long long value = 0;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct IntField {
    std::string_view name;
    int ConversionOptions::*member;
    int minimum, maximum;
};

// The numeric fields of the options record that the command line sets.
constexpr IntField kIntFields[] = {
    {"resizeEnabled", &ConversionOptions::resizeEnabled, 0, 1},
    {"multiPassResize", &ConversionOptions::multiPassResize, 0, 1},
    {"resizeLength", &ConversionOptions::resizeLength, 1, 65535},
    {"resizeAlgorithm", &ConversionOptions::resizeAlgorithm, 0, 3},
    {"resizeAxis", &ConversionOptions::resizeAxis, 0, 1},
    {"verticalResizeEnabled", &ConversionOptions::verticalResizeEnabled, 0, 1},
    {"verticalResizeAxis", &ConversionOptions::verticalResizeAxis, 0, 1},
    {"verticalResizeLength", &ConversionOptions::verticalResizeLength, 1, 65535},
    {"keepResizeValue", &ConversionOptions::keepResizeValue, 0, 1},
    {"squareFrame", &ConversionOptions::squareFrame, 0, 1},
    {"cropEnabled", &ConversionOptions::cropEnabled, 0, 1},
    {"cropRatio", &ConversionOptions::cropRatio, 0, 14},
    {"cropArea", &ConversionOptions::cropArea, 0, 4},
    {"sharpenEnabled", &ConversionOptions::sharpenEnabled, 0, 1},
    {"sharpenLevel", &ConversionOptions::sharpenLevel, 1, 9},
    {"blurEnabled", &ConversionOptions::blurEnabled, 0, 1},
    {"blurLevel", &ConversionOptions::blurLevel, 1, 3},
    {"embossEnabled", &ConversionOptions::embossEnabled, 0, 1},
    {"autoLevel", &ConversionOptions::autoLevel, 0, 1},
    {"autoContrast", &ConversionOptions::autoContrast, 0, 1},
    {"negative", &ConversionOptions::negative, 0, 1},
    {"grayscale", &ConversionOptions::grayscale, 0, 1},
    {"brightnessEnabled", &ConversionOptions::brightnessEnabled, 0, 1},
    {"brightness", &ConversionOptions::brightness, -30, 30},
    {"contrastEnabled", &ConversionOptions::contrastEnabled, 0, 1},
    {"contrast", &ConversionOptions::contrast, -30, 30},
    {"rotateEnabled", &ConversionOptions::rotateEnabled, 0, 1},
    {"noAutoRotate", &ConversionOptions::noAutoRotate, 0, 1},
    {"jpegQuality", &ConversionOptions::jpegQuality, 1, 100},
    {"generateHtml", &ConversionOptions::generateHtml, 0, 1},
    {"folderMode", &ConversionOptions::folderMode, 0, 2},
    {"renameFiles", &ConversionOptions::renameFiles, 0, 1},
    {"namingScheme", &ConversionOptions::namingScheme, 0, 20},
    {"makeSubFolder", &ConversionOptions::makeSubFolder, 0, 1},
    {"fileType", &ConversionOptions::fileType, 0, 3},
    {"noExif", &ConversionOptions::noExif, 0, 1},
    {"setDpi", &ConversionOptions::setDpi, 0, 1},
    {"dpiChoice", &ConversionOptions::dpiChoice, 0, 4},
};

struct TextField {
    std::string_view name;
    std::string ConversionOptions::*member;
    std::size_t maxUtf16;  // what the page's edit control lets a user type
};

constexpr TextField kTextFields[] = {
    {"outputPath", &ConversionOptions::outputPath, 519},
    {"frameFile", &ConversionOptions::frameFile, 519},
    {"fileNamePrefix", &ConversionOptions::fileNamePrefix, 63},
    {"fileNamePostfix", &ConversionOptions::fileNamePostfix, 63},
    {"htmlUrl", &ConversionOptions::htmlUrl, 259},
    {"firstFileFolderName", &ConversionOptions::firstFileFolderName, 128},
    {"eachFileFolderName", &ConversionOptions::eachFileFolderName, 128},
};

std::string OutOfRange(std::string_view name, std::string_view value, long long lo, long long hi) {
    return "option field '" + std::string(name) + "': value '" + std::string(value) +
           "' is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
}

std::optional<std::string> SetInt(int& field, std::string_view name, std::string_view value,
                                  long long lo, long long hi) {
    const auto parsed = ParseInteger(value);
    if (!parsed || *parsed < lo || *parsed > hi) return OutOfRange(name, value, lo, hi);
    field = static_cast<int>(*parsed);
    return std::nullopt;
}

// "marks.N.FIELD", "markEnabled.N", "imageMarkWidth.N", "imageMarkHeight.N": the index, or nothing.
std::optional<int> IndexAfter(std::string_view& name, std::string_view prefix, int count) {
    if (!name.starts_with(prefix)) return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    const std::string_view digits = rest.substr(0, dot);
    const auto index = ParseInteger(digits);
    if (!index || digits.empty() || digits[0] == '0' && digits.size() > 1 || *index < 0 || *index >= count) {
        return -1;
    }
    name = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    return static_cast<int>(*index);
}

// 0xRRGGBB as people write colours, or a decimal COLORREF (0x00BBGGRR) as the record stores it.
std::optional<std::uint32_t> ParseColor(std::string_view text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const auto value = ParseInteger(text);
    if (!value || *value < 0 || *value > 0xFFFFFF) return std::nullopt;
    const auto v = static_cast<std::uint32_t>(*value);
    if (!hex) return v;
    return (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
}

std::optional<std::string> SetMarkText(SignatureMark& mark, std::string_view field, std::string_view fullName,
                                       std::string_view value) {
    const std::string ansi = platform::Utf8ToAnsi(value);
    const bool fits = field == "markSource" ? mark.SetSourceAnsi(ansi) : mark.SetFontAnsi(ansi);
    if (fits) return std::nullopt;
    return "option field '" + std::string(fullName) + "': text too long once converted to the " +
           std::string(platform::AnsiCodePageName(platform::CurrentUiLanguage())) + " code page (" +
           std::to_string(ansi.size()) + " bytes, at most " +
           std::to_string((field == "markSource" ? SignatureMark::kSourceBytes : SignatureMark::kFontBytes) - 1) + ")";
}

std::optional<std::string> SetMarkField(SignatureMark& mark, std::string_view field, std::string_view fullName,
                                        std::string_view value) {
    struct MarkInt {
        std::string_view name;
        std::int32_t SignatureMark::*member;
        long long minimum, maximum;
    };
    static constexpr MarkInt kMarkInts[] = {
        {"markKind", &SignatureMark::markKind, 0, 2},
        {"markPosition", &SignatureMark::markPosition, 0, 8},
        {"markOffsetX", &SignatureMark::markOffsetX, -100000, 100000},
        {"markOffsetY", &SignatureMark::markOffsetY, -100000, 100000},
        {"markTransparency", &SignatureMark::markTransparency, 0, 100},
        {"markTextClass", &SignatureMark::markTextClass, 0, 4},
        {"markShadow", &SignatureMark::markShadow, 0, 1},
    };
    for (const MarkInt& f : kMarkInts) {
        if (f.name != field) continue;
        int parsed = 0;
        if (auto error = SetInt(parsed, fullName, value, f.minimum, f.maximum)) return error;
        mark.*f.member = parsed;
        return std::nullopt;
    }
    if (field == "markColor" || field == "markShadowColor") {
        const auto color = ParseColor(value);
        if (!color) {
            return "option field '" + std::string(fullName) + "': '" + std::string(value) +
                   "' is not a colour (0xRRGGBB, or a decimal COLORREF)";
        }
        (field == "markColor" ? mark.markColor : mark.markShadowColor) = *color;
        return std::nullopt;
    }
    if (field == "markSource" || field == "markFont") return SetMarkText(mark, field, fullName, value);
    return "unknown option field '" + std::string(fullName) + "'";
}

std::optional<std::string> SetMarkOption(ConversionOptions& options, std::string_view name, std::string_view value,
                                         bool& handled) {
    handled = true;
    std::string_view rest = name;
    const auto bad = [&] { return "option field '" + std::string(name) + "': no such mark"; };
    if (const auto index = IndexAfter(rest, "marks.", ConversionOptions::kMarkCount)) {
        if (*index < 0) return bad();
        return SetMarkField(options.marks[*index], rest, name, value);
    }
    if (const auto index = IndexAfter(rest, "markEnabled.", ConversionOptions::kMarkCount)) {
        if (*index < 0 || !rest.empty()) return bad();
        return SetInt(options.markEnabled[*index], name, value, 0, 1);
    }
    for (auto [prefix, sizes] : {std::pair{"imageMarkWidth.", &options.imageMarkWidth},
                                 std::pair{"imageMarkHeight.", &options.imageMarkHeight}}) {
        if (const auto index = IndexAfter(rest, prefix, 4)) {
            if (*index < 0 || !rest.empty()) return bad();
            return SetInt((*sizes)[*index], name, value, 1, 10000);
        }
    }
    handled = false;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SetOptionField(ConversionOptions& options, std::string_view assignment) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        return "expected FIELD=VALUE, got '" + std::string(assignment) + "'";
    }
    const std::string_view name = assignment.substr(0, equals);
    const std::string_view value = assignment.substr(equals + 1);
    for (const IntField& field : kIntFields) {
        if (field.name == name) {
            return SetInt(options.*field.member, name, value, field.minimum, field.maximum);
        }
    }
    if (name == "rotation") {
        const auto parsed = ParseInteger(value);
        if (!parsed || (*parsed != 90 && *parsed != 180 && *parsed != 270 && *parsed != 1 && *parsed != 2)) {
            return "option field 'rotation': value '" + std::string(value) +
                   "' is not one of 90, 180, 270, 1 (mirror), 2 (flip)";
        }
        options.rotation = static_cast<int>(*parsed);
        return std::nullopt;
    }
    for (const TextField& field : kTextFields) {
        if (field.name == name) {
            if (platform::Utf8ToUtf16(value).size() > field.maxUtf16) {
                return "option field '" + std::string(name) + "': text longer than " +
                       std::to_string(field.maxUtf16) + " characters";
            }
            options.*field.member = std::string(value);
            return std::nullopt;
        }
    }
    bool handled = false;
    auto markError = SetMarkOption(options, name, value, handled);
    if (handled) return markError;
    return "unknown option field '" + std::string(name) + "'";
}

std::vector<std::pair<std::string, std::string>> OptionFieldValues(const ConversionOptions& options) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const IntField& field : kIntFields) {
        values.emplace_back(field.name, std::to_string(options.*field.member));
    }
    values.emplace_back("rotation", std::to_string(options.rotation));
    for (const TextField& field : kTextFields) values.emplace_back(field.name, options.*field.member);
    for (int i = 0; i < ConversionOptions::kMarkCount; ++i) {
        const SignatureMark& m = options.marks[i];
        const std::string prefix = "marks." + std::to_string(i) + ".";
        const auto color = [](std::uint32_t c) {  // shown as 0xRRGGBB, the form --set takes
            char text[16];
            std::snprintf(text, sizeof text, "0x%06X", (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
            return std::string(text);
        };
        values.emplace_back("markEnabled." + std::to_string(i), std::to_string(options.markEnabled[i]));
        values.emplace_back(prefix + "markKind", std::to_string(m.markKind));
        values.emplace_back(prefix + "markPosition", std::to_string(m.markPosition));
        values.emplace_back(prefix + "markOffsetX", std::to_string(m.markOffsetX));
        values.emplace_back(prefix + "markOffsetY", std::to_string(m.markOffsetY));
        values.emplace_back(prefix + "markSource", platform::AnsiToUtf8(m.SourceAnsi()));
        values.emplace_back(prefix + "markTransparency", std::to_string(m.markTransparency));
        values.emplace_back(prefix + "markTextClass", std::to_string(m.markTextClass));
        values.emplace_back(prefix + "markFont", platform::AnsiToUtf8(m.FontAnsi()));
        values.emplace_back(prefix + "markColor", color(m.markColor));
        values.emplace_back(prefix + "markShadow", std::to_string(m.markShadow));
        values.emplace_back(prefix + "markShadowColor", color(m.markShadowColor));
    }
    for (int k = 0; k < 4; ++k) {
        values.emplace_back("imageMarkWidth." + std::to_string(k), std::to_string(options.imageMarkWidth[k]));
        values.emplace_back("imageMarkHeight." + std::to_string(k), std::to_string(options.imageMarkHeight[k]));
    }
    return values;
}

std::vector<std::string> OptionFieldNames() {
    std::vector<std::string> names;
    for (const IntField& field : kIntFields) names.emplace_back(field.name);
    names.emplace_back("rotation");
    for (const TextField& field : kTextFields) names.emplace_back(field.name);
    for (const char* field : {"markKind", "markPosition", "markOffsetX", "markOffsetY", "markSource",
                              "markTransparency", "markTextClass", "markFont", "markColor", "markShadow",
                              "markShadowColor"}) {
        names.push_back(std::string("marks.N.") + field);
    }
    names.insert(names.end(), {"markEnabled.N", "imageMarkWidth.N", "imageMarkHeight.N"});
    return names;
}

}  // namespace km::cli
