// The option fields the front ends reach by name ("resizeLength", "markEnabled.3",
// "marks.1.markColor"): each field's range as the option pages allow it, its default (the
// value of a fully reset record), its meaning in both languages, and the one check every
// value passes where it enters the options record.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/output_naming.h"
#include "platform/ui_language.h"

namespace km::engine {

using platform::UiText;

/// Where a field's value lives; the alternative also says how it is addressed and what it is.
using FieldMember = std::variant<
    int ConversionOptions::*,                                    // "name": a number
    std::array<int, ConversionOptions::kMarkCount> ConversionOptions::*,  // "name.N", N a mark 0-7
    std::array<int, 4> ConversionOptions::*,                     // "name.N", N an image mark 0-3
    std::int32_t SignatureMark::*,                               // "marks.N.name": a number
    std::uint32_t SignatureMark::*,                              // "marks.N.name": a colour
    std::string ConversionOptions::*,                            // "name": UTF-8 text
    std::array<char, SignatureMark::kSourceBytes> SignatureMark::*,  // "marks.N.name": ANSI text
    std::array<char, SignatureMark::kFontBytes> SignatureMark::*>;   // "marks.N.name": ANSI text

enum class FieldKind {
    Number,    // a whole number from minimum to maximum, or one of `codes`
    Color,     // a COLORREF 0x00BBGGRR from 0 to 0xFFFFFF
    Text,      // UTF-8 text of at most `maximum` UTF-16 characters
    MarkText,  // ANSI text of a mark record, at most `maximum` bytes before its NUL
};

struct OptionField {
    std::string_view name;
    FieldMember member;
    long long minimum = 0, maximum = 0;
    UiText meaning;
    std::span<const UiText> items;  // names of the values from minimum, or of `codes` in order
    std::span<const int> codes;     // not empty: the only values allowed
    bool commandLine = true;        // false: checked where it enters, but not set by name
    bool folderName = false;        // Text: not empty, not "." or "..", none of \ / : * ? " < > |
};

/// Every field in the order of the option pages.
std::span<const OptionField> OptionFields();

FieldKind KindOf(const OptionField& field);
/// How many instances the field has: 1, 8 (per mark) or 4 (per image mark).
int InstanceCount(const OptionField& field);
/// "resizeLength", "markEnabled.N", "marks.N.markColor".
std::string FieldPattern(const OptionField& field);

/// One instance of a field: index is the mark (0-7) or image mark (0-3), else 0.
struct FieldRef {
    const OptionField* field = nullptr;
    int index = 0;
};
/// "resizeLength", "markEnabled.3", "marks.1.markColor".
std::string FieldName(FieldRef ref);
/// The instance a full name means; nothing for an unknown name or an index out of range.
/// Only fields the command line reaches are found.
std::optional<FieldRef> FindOptionField(std::string_view fullName);

/// Number and Color fields.
long long NumberOf(const ConversionOptions& options, FieldRef ref);
void SetNumber(ConversionOptions& options, FieldRef ref, long long value);
/// Text and MarkText fields as UTF-8 (a mark's texts read in its own code page).
std::string TextOf(const ConversionOptions& options, FieldRef ref);
/// Sets a field from UTF-8 (a mark's texts as SignatureMark::SetTexts keeps them, for the
/// current UI language). False (field unchanged) when a mark text does not fit its field.
bool SetText(ConversionOptions& options, FieldRef ref, const std::string& text);

/// Inside the field's range (Number, Color).
bool IsAllowedNumber(const OptionField& field, long long value);
/// Inside the field's length and character rules (Text; MarkText by its byte count).
bool IsAllowedText(const OptionField& field, std::string_view text);

/// The value as the command line writes it: decimal, colours as 0xRRGGBB, texts as they are
/// (mark texts converted from the ANSI code page).
std::string ValueText(const ConversionOptions& options, FieldRef ref);
/// "0-9999", "90, 180, 270, 1, 2", "0xRRGGBB", "at most 63 characters".
std::string RangeText(const OptionField& field, platform::UiLanguage language);

/// A value that was outside its range and now holds its default.
struct ReplacedValue {
    const OptionField* field = nullptr;
    std::string name;         // "marks.1.markPosition"
    std::string value;        // what it held
    std::string replacement;  // the default it holds now
};
/// "resizeLength: 2147483647 is not allowed (0-9999); the default 640 is used instead."
std::string DescribeReplacement(const ReplacedValue& replaced, platform::UiLanguage language);

/// The record every default comes from: the full reset for the language, with outputPath
/// set to programFolder.
ConversionOptions DefaultOptions(platform::UiLanguage language, const std::filesystem::path& programFolder);

/// Gives every field outside its range the value it has in `defaults`; returns what was
/// replaced, in table order. Every place where option values enter calls this.
std::vector<ReplacedValue> ValidateOptions(ConversionOptions& options, const ConversionOptions& defaults);

/// Position names for marks, by markPosition 0-8: "top-left" ... "bottom-right".
inline constexpr std::array<std::string_view, 9> kMarkPositionNames{
    "top-left",    "top-center",    "top-right",    "middle-left", "middle-center",
    "middle-right", "bottom-left", "bottom-center", "bottom-right"};
/// The markPosition of a name, compared without regard to case.
std::optional<int> MarkPositionFromName(std::string_view name);

/// The file name that naming scheme `scheme` gives a photo "IMG_0042.JPG" shot on
/// 2018-03-01 at 22:12:30, first of the run, renaming on with the default prefix, as JPG.
std::string NamingSchemeExample(int scheme, const LocalDate& today);
/// The same photo's result name under the options' own renaming, prefix, scheme, postfix and
/// file type (the source's name when renaming is off).
std::string ExampleOutputName(const ConversionOptions& options, const LocalDate& today);

/// A folder-name field as the output page reads it back: leading blanks and every character
/// of \ / : * ? " < > | removed; a name that is then empty, "." or ".." becomes "output".
std::string CleanFolderName(std::string_view name);

}  // namespace km::engine
