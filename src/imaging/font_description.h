// The one-line font description a text mark stores in its 128-byte markFont field:
// "face, size, Bold 700, not Italic". Older settings hold the short form without the weight
// ("Tahoma, 20, not Bold, not Italic"); both are read. Parsing works on the stored ANSI
// bytes and never reads past the given text.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/ui_language.h"

namespace km::imaging {

/// A parsed font description.
struct FontDescription {
    std::string face;    // in the encoding of the text it came from
    int sizePoints = 0;
    bool bold = false;   // the third field is exactly "Bold" (any case); "Bold 700" is not
    int weight = 0;      // 100..900 as written; 0 when the text gives none
    bool italic = false; // the fourth field is exactly "Italic" (any case)

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

/// Bytes of text the markFont field holds before its terminating NUL.
inline constexpr std::size_t kFontDescriptionMaxBytes = 127;
/// The parser keeps five fields of at most 63 bytes each.
inline constexpr int kFontFieldCount = 5;
inline constexpr std::size_t kFontFieldMaxBytes = 63;

/// Parses a description in the ANSI code page of language. Fields after the fifth are
/// ignored; a longer field is cut to 63 bytes, never inside a double-byte character.
/// Garbage gives empty or zero values, never an error.
FontDescription ParseFontDescription(std::string_view ansi, platform::UiLanguage language);
/// The same for a description in codePage (a mark's; UTF-8 characters are never cut either).
FontDescription ParseFontDescription(std::string_view text, platform::CodePage codePage);
/// The weight a font dialog should show: weight, else 700 when bold, else 400.
int EffectiveWeight(const FontDescription& font);
/// Whether the text is drawn bold: the word "Bold", or a weight of at least 600.
bool DrawsBold(const FontDescription& font);

/// "face, size, Bold|not Bold weight, Italic|not Italic"; "Bold" only for weight 700. The
/// face is copied as given, so the text is in the face's encoding.
std::string FormatFontDescription(std::string_view face, int sizePoints, int weight,
                                  bool italic);
/// The same from a parsed description, with its EffectiveWeight.
std::string FormatFontDescription(const FontDescription& font);
/// The ANSI bytes of the description of a UTF-8 face, or nothing when they would not parse
/// back: the face holds a comma or takes more than 63 bytes. What it returns always fits
/// the 127 bytes of the stored field.
std::optional<std::string> BuildFontDescriptionAnsi(std::string_view faceUtf8, int sizePoints,
                                                    int weight, bool italic,
                                                    platform::UiLanguage language);
/// The same in codePage (UTF-8 for a face the ANSI code page cannot hold).
std::optional<std::string> BuildFontDescriptionAnsi(std::string_view faceUtf8, int sizePoints, int weight,
                                                    bool italic, platform::CodePage codePage);

}  // namespace km::imaging
