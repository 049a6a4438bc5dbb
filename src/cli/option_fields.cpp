#include "cli/option_fields.h"

#include <charconv>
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

// The numeric fields a conversion reads today. Frames and marks join as their stages are
// built, so that no option is accepted and then silently ignored.
constexpr IntField kIntFields[] = {
    {"resizeEnabled", &ConversionOptions::resizeEnabled, 0, 1},
    {"multiPassResize", &ConversionOptions::multiPassResize, 0, 1},
    {"resizeLength", &ConversionOptions::resizeLength, 1, 65535},
    {"resizeAlgorithm", &ConversionOptions::resizeAlgorithm, 0, 3},
    {"resizeAxis", &ConversionOptions::resizeAxis, 0, 1},
    {"verticalResizeEnabled", &ConversionOptions::verticalResizeEnabled, 0, 1},
    {"verticalResizeAxis", &ConversionOptions::verticalResizeAxis, 0, 1},
    {"verticalResizeLength", &ConversionOptions::verticalResizeLength, 1, 65535},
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
    return "unknown option field '" + std::string(name) + "'";
}

std::vector<std::string> OptionFieldNames() {
    std::vector<std::string> names;
    for (const IntField& field : kIntFields) names.emplace_back(field.name);
    names.emplace_back("rotation");
    for (const TextField& field : kTextFields) names.emplace_back(field.name);
    return names;
}

}  // namespace km::cli
