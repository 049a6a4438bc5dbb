// The text a text mark draws: its own text with Exif placeholders ("[E1]" the shooting
// date, "[E6]*1.6" the focal length times 1.6, ...) replaced by facts of the photo, or one
// of four predefined expressions. Texts in and out are in the ANSI code page of the UI
// language (CP949 for Korean, CP1252 otherwise); PhotoInfo's UTF-8 texts are converted.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "metadata/photo_info.h"
#include "platform/codepage.h"
#include "platform/ui_language.h"

namespace km::metadata {

/// The expanded text holds at most this many bytes; what would go beyond is not added.
inline constexpr std::size_t kMarkTextMaxBytes = 520;

/// The text to draw for a text mark. markTextClass 1..4 are the predefined expressions
/// ("[E1]", "[E2]", "[E2] ([E3], [E4])", "[E2] ([E3], [E4], [E5])") and ignore the
/// mark's text; any other class expands markSourceAnsi: placeholders matched without
/// regard to case, a backslash and "n" becoming a line feed, other bytes copied. The date
/// tokens fall back to info.fileTime in local time when info.dateTime is too short.
/// sourcePath gives "[E8]". Never longer than kMarkTextMaxBytes, never cut inside a
/// double-byte character.
std::string ExpandMarkText(std::string_view markSourceAnsi, int markTextClass,
                           const PhotoInfo& info, const std::filesystem::path& sourcePath,
                           platform::UiLanguage language);
/// The same for a text in codePage (the mark's; UTF-8 for one the ANSI code page cannot hold),
/// expanded in that code page; language still picks the words ("오후" or "PM").
std::string ExpandMarkText(std::string_view markSource, int markTextClass, const PhotoInfo& info,
                           const std::filesystem::path& sourcePath, platform::UiLanguage language,
                           platform::CodePage codePage);
/// The same in the code page of CurrentUiLanguage().
std::string ExpandMarkText(std::string_view markSourceAnsi, int markTextClass,
                           const PhotoInfo& info, const std::filesystem::path& sourcePath);

/// True when an expanded text draws nothing: it is empty or only spaces.
bool IsBlankMarkText(std::string_view text);

/// Reads a "*<digits and dots>" factor at the start of text (the text after a "[E6…]"
/// token). With at least one digit or dot after the "*", sets factor to their value and
/// returns how many characters ("*" included) they take; otherwise returns 0 and leaves
/// factor alone. At most 44 digits and dots are read.
std::size_t ReadFactorSuffix(std::string_view text, double& factor);

/// The exposure as "1/60s", "0.004s", "2s", "1.3s"; without the "s" when withUnit is
/// false; "" when the photo has none.
std::string ExposureText(const PhotoInfo& info, bool withUnit);

/// The text with every "mm" dropped that follows a space or a digit ("EF24-70mm f/2.8"
/// gives "EF24-70 f/2.8").
std::string RemoveMillimetres(std::string_view text);

}  // namespace km::metadata
