/*
 * Expands a text mark's source into the text stamped on a photo, in the mark's code page and
 * capped at kMarkTextMaxBytes. ExpandMarkText picks by mark class: 1 gives the date, 2 the camera
 * model, 3 and 4 a shooting summary, and any other class scans the custom text. That scan turns
 * "\n" into a line feed and replaces each placeholder from kPlaceholders with its value from
 * PhotoInfo, copying other characters whole. Date tokens read the Exif dateTime when it is long
 * enough and otherwise fall back to the file time through localtime_r. Every piece goes through
 * LimitedText, which stops taking text at the first piece that does not fit.
 */
#include "metadata/mark_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <climits>
#include <ctime>
#include <optional>

#include "metadata/mark_placeholders.h"
#include "platform/codepage.h"

namespace km::metadata {
namespace {

using platform::UiLanguage;

using Token = MarkToken;

// Indexed by month minus one in MonthName, so only months 1..12 have a name.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The date tokens read this many characters of dateTime; fewer fall back to the file time.
constexpr std::size_t kExifDateChars = 9;
// Time and Time12 ask for this many characters instead of the caller's minDateChars.
constexpr std::size_t kExifTimeChars = 18;
// Ten characters are the whole "YYYY:MM:DD", so class 1 falls back to the file time sooner than
// the "[E1]" token does.
constexpr std::size_t kClassDateChars = 10;  // the predefined "[E1]" expression

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
    return true;
}

// Only ASCII letters change: bytes of multi-byte characters must stay as they are.
std::string MapAscii(std::string text, char (*map)(char)) {
    for (char& c : text) c = map(c);
    return text;
}

// (int) of a value that may come from a damaged file: NaN and out-of-range values clamp.
int TruncateToInt(double value) {
    // The comparison is false both for NaN and for values at or below INT_MIN, and value != value
    // tells the two apart: NaN gives 0, -3e9 gives INT_MIN, and 2.9 truncates to 2.
    if (!(value > INT_MIN)) return value != value ? 0 : INT_MIN;
    if (value >= INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

// "%1.<precision>f" without the locale's decimal comma.
std::string Fixed(double value, int precision) {
    char buffer[400];  // the largest double has 309 digits before the point
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, precision);
    // A failed conversion gives "", so the caller's text simply lacks the number.
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

// "%2d"
std::string PadTwo(int value) {
    std::string text = std::to_string(value);
    // 7 becomes " 7", while 100 stays "100".
    return text.size() < 2 ? " " + text : text;
}

// Appends up to kMarkTextMaxBytes, never cutting a character; once something did not fit,
// nothing more is added.
class LimitedText {
public:
    explicit LimitedText(platform::CodePage codePage) : codePage_(codePage) {}
    void Append(std::string_view ansi) {
        if (full_) return;
        // Never underflows, because text_ only ever grows by at most the room left.
        const std::size_t room = kMarkTextMaxBytes - text_.size();
        const std::size_t length = platform::AnsiPrefixLength(ansi, room, codePage_);
        text_.append(ansi.substr(0, length));
        // After one cut piece, later Appends are ignored even when they would fit, so the output
        // never skips a value and then resumes.
        full_ = length < ansi.size();
    }
    bool Full() const { return full_; }
    // Moves the text out, so Take is meant to be the object's last call.
    std::string Take() { return std::move(text_); }

private:
    platform::CodePage codePage_;
    std::string text_;
    bool full_ = false;
};

// Holds references, so it must not outlive the PhotoInfo and path it is built from.
struct Context {
    const PhotoInfo& info;
    const std::filesystem::path& sourcePath;
    UiLanguage language;
    platform::CodePage codePage;  // of the mark's text and of the expansion

    std::string Ansi(std::string_view utf8) const { return platform::Utf8ToAnsi(utf8, codePage); }
};

}  // namespace

namespace {

std::string MonthName(int month) {
    return month >= 1 && month <= 12 ? std::string(kMonthNames[month - 1]) : std::string();
}

// "03" becomes "3", while "10" and a one-character "0" are left unchanged.
std::string WithoutLeadingZero(std::string_view digits) {
    if (digits.size() == 2 && digits[0] == '0') digits.remove_prefix(1);
    return std::string(digits);
}

// Each character of text found in from becomes to: "2003:03:01" with ":/" becomes "2003-03-01".
std::string Replaced(std::string_view text, std::string_view from, char to) {
    std::string out(text);
    for (char& c : out)
        if (from.find(c) != std::string_view::npos) c = to;
    return out;
}

// "HH:MM:SS" of an Exif date as " 9:05:03 P.M."; "" when the hour is not 00..23.
std::string TwelveHourFromExif(std::string_view dateTime) {
    // Positions 11 and 12 hold HH in "YYYY:MM:DD HH:MM:SS".
    const std::string_view hour = dateTime.substr(11, 2);
    if (hour.size() != 2 || !IsDigit(hour[0]) || !IsDigit(hour[1])) return {};
    const int h = (hour[0] - '0') * 10 + (hour[1] - '0');
    if (h > 23) return {};
    // Hour 0 becomes 12 A.M. and 12 stays 12 P.M.; 22 becomes 10.
    const int h12 = h == 0 ? 12 : h > 12 ? h - 12 : h;
    // h12 is 1..12, so the tens digit is either a blank or "1": for 22, "1" plus '0' gives "10".
    std::string out = h12 < 10 ? std::string(" ") : std::string("1");
    out += static_cast<char>('0' + h12 % 10);
    out += dateTime.substr(13, 6);
    out += h >= 12 ? " P.M." : " A.M.";
    return out;
}

// dateTime is "YYYY:MM:DD HH:MM:SS"; the caller checked it is long enough for the token.
std::string DateFromExif(Token token, std::string_view dateTime) {
    switch (token) {
    // Date turns both ':' and '/' into '-'; DateSpaced turns only ':' into a blank.
    case Token::Date: return Replaced(dateTime.substr(0, 10), ":/", '-');
    case Token::DateSpaced: return Replaced(dateTime.substr(0, 10), ":", ' ');
    case Token::Time: return std::string(dateTime.substr(11, 8));
    case Token::Time12: return TwelveHourFromExif(dateTime);
    case Token::Year: return std::string(dateTime.substr(0, 4));
    case Token::Month: return std::string(dateTime.substr(5, 2));
    case Token::MonthShort: return WithoutLeadingZero(dateTime.substr(5, 2));
    case Token::MonthName: {
        const std::string_view m = dateTime.substr(5, 2);
        const bool digits = m.size() == 2 && IsDigit(m[0]) && IsDigit(m[1]);
        return digits ? MonthName((m[0] - '0') * 10 + (m[1] - '0')) : std::string();
    }
    case Token::Day: return std::string(dateTime.substr(8, 2));
    case Token::DayShort: return WithoutLeadingZero(dateTime.substr(8, 2));
    default: return {};
    }
}

// strftime returns 0 when the text does not fit the buffer, which yields "".
std::string Strftime(const char* format, const std::tm& time) {
    char buffer[64];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, format, &time));
}

// The Korean designator comes first, the English one last ("오후 10:12:30", "10:12:30 PM").
std::string TwelveHourFromFile(const std::tm& time, UiLanguage language, platform::CodePage codePage) {
    const bool pm = time.tm_hour >= 12;
    std::string out;
    if (language == UiLanguage::Korean)
        out = platform::Utf8ToAnsi(pm ? "오후" : "오전", codePage) + Strftime(" %I:%M:%S", time);
    else
        out = Strftime("%I:%M:%S ", time) + (pm ? "PM" : "AM");
    // Only the English form starts with the hour, so "09:05:03 PM" becomes " 9:05:03 PM".
    if (!out.empty() && out[0] == '0') out[0] = ' ';
    return out;
}

std::string DateFromFileTime(Token token, std::int64_t fileTime, UiLanguage language, platform::CodePage codePage) {
    // fileTime is taken as seconds since the epoch; when localtime_r fails, the token expands to
    // "".
    const std::time_t seconds = static_cast<std::time_t>(fileTime);
    std::tm time{};
    if (!localtime_r(&seconds, &time)) return {};
    switch (token) {
    case Token::Date: return Strftime("%Y-%m-%d", time);
    case Token::DateSpaced: return Strftime("%Y %m %d", time);
    case Token::Time: return Strftime("%H:%M:%S", time);
    case Token::Time12: return TwelveHourFromFile(time, language, codePage);
    case Token::Year: return Strftime("%Y", time);
    case Token::Month: return Strftime("%m", time);
    // Unlike %m, these have no leading zero: March gives "3".
    case Token::MonthShort: return std::to_string(time.tm_mon + 1);
    case Token::MonthName: return MonthName(time.tm_mon + 1);
    case Token::Day: return Strftime("%d", time);
    case Token::DayShort: return std::to_string(time.tm_mday);
    default: return {};
    }
}

// minDateChars: how much of dateTime a date token needs before the file time stands in.
std::string DateValue(Token token, const Context& context, std::size_t minDateChars) {
    // dateTime is converted first, so the length test counts bytes in the mark's code page.
    const std::string dateTime = context.Ansi(context.info.dateTime);
    const bool isTime = token == Token::Time || token == Token::Time12;
    if (dateTime.size() >= (isTime ? kExifTimeChars : minDateChars))
        return DateFromExif(token, dateTime);
    return DateFromFileTime(token, context.info.fileTime, context.language, context.codePage);
}

}  // namespace

namespace {

// Only these four tokens read a "*factor" suffix after them.
bool TakesFactor(Token token) {
    return token == Token::Focal || token == Token::FocalBare || token == Token::FocalWhole ||
           token == Token::FocalWholeBare;
}

std::string FocalValue(Token token, double focalLength, double factor) {
    // A focal length of 0 means unknown and gives "", whatever the factor.
    if (focalLength == 0) return {};
    // For example, 35 times 1.5 gives "52.5mm" for Focal and "52mm" for FocalWhole, because the
    // whole forms truncate.
    const double focal = focalLength * factor;
    switch (token) {
    case Token::Focal: return Fixed(focal, 1) + "mm";
    case Token::FocalBare: return Fixed(focal, 1);
    case Token::FocalWhole: return std::to_string(TruncateToInt(focal)) + "mm";
    // The default case here is FocalWholeBare.
    default: return std::to_string(TruncateToInt(focal));
    }
}

// "24-70mm", "50mm" when the lens has one focal length; "" when either end is unknown.
std::string LensFocalRange(const PhotoInfo& info, bool withUnit) {
    // Lens ends 24 and 70 give "24-70mm"; a prime lens with 50 at both ends gives "50mm".
    if (info.lensMinFocal == 0 || info.lensMaxFocal == 0) return {};
    std::string text = std::to_string(info.lensMinFocal);
    if (info.lensMaxFocal != info.lensMinFocal) text += "-" + std::to_string(info.lensMaxFocal);
    return withUnit ? text + "mm" : text;
}

std::string ApertureValue(double fNumber, std::string_view prefix) {
    return fNumber == 0 ? std::string() : std::string(prefix) + Fixed(fNumber, 1);
}

std::string IsoValue(int iso, std::string_view prefix) {
    if (iso == 0) return {};
    // A negative ISO prints "AUTO"; positive values use PadTwo, so 8 gives " 8".
    return std::string(prefix) + (iso < 0 ? std::string("AUTO") : PadTwo(iso));
}

std::string CameraValue(Token token, const Context& context) {
    const PhotoInfo& info = context.info;
    switch (token) {
    case Token::Model: return context.Ansi(info.cameraModel);
    case Token::Make: return context.Ansi(info.cameraMake);
    case Token::ModelUpper: return context.Ansi(MapAscii(info.cameraModel, UpperAscii));
    case Token::ModelLower: return context.Ansi(MapAscii(info.cameraModel, LowerAscii));
    case Token::MakeUpper: return context.Ansi(MapAscii(info.cameraMake, UpperAscii));
    case Token::MakeLower: return context.Ansi(MapAscii(info.cameraMake, LowerAscii));
    default: return {};
    }
}

std::string LensValue(Token token, const Context& context) {
    const PhotoInfo& info = context.info;
    switch (token) {
    case Token::LensFocal: return LensFocalRange(info, true);
    case Token::LensFocalBare: return LensFocalRange(info, false);
    case Token::LensName:
        return info.lensText.empty() ? LensFocalRange(info, true) : context.Ansi(info.lensText);
    case Token::LensNameBare:
        // Without lens text, both name tokens fall back to the range with "mm", even the bare one.
        return info.lensText.empty() ? LensFocalRange(info, true)
                                     : context.Ansi(RemoveMillimetres(info.lensText));
    case Token::LensRange: return context.Ansi(info.lensRangeText);
    case Token::LensRangeBare: return context.Ansi(RemoveMillimetres(info.lensRangeText));
    default: return {};
    }
}

// The checks rely on MarkToken's order, with dates up to DayShort and camera tokens up to
// MakeLower. The factor test must come before the lens range test, because exposure, aperture and
// ISO tokens sit between the two groups.
std::string TokenValue(Token token, const Context& context, double factor) {
    const PhotoInfo& info = context.info;
    if (token <= Token::DayShort) return DateValue(token, context, kExifDateChars);
    if (token <= Token::MakeLower) return CameraValue(token, context);
    if (TakesFactor(token)) return FocalValue(token, info.focalLength, factor);
    if (token >= Token::LensFocal && token <= Token::LensRangeBare)
        return LensValue(token, context);
    switch (token) {
    case Token::Exposure: return ExposureText(info, true);
    case Token::ExposureBare: return ExposureText(info, false);
    case Token::Aperture: return ApertureValue(info.apertureFNumber, "F");
    case Token::ApertureBare: return ApertureValue(info.apertureFNumber, "");
    case Token::Iso: return IsoValue(info.isoEquivalent, "ISO ");
    case Token::IsoBare: return IsoValue(info.isoEquivalent, "");
    case Token::FileName: return context.Ansi(context.sourcePath.stem().string());
    // A bias at or below -500 counts as unknown and prints nothing.
    case Token::ExposureBias: return info.exposureBias <= -500 ? "" : Fixed(info.exposureBias, 1);
    default: return {};
    }
}

// No token is the start of another (each ends with its bracket), so the order of the
// table does not decide a match.
const Placeholder* MatchToken(std::string_view text) {
    for (const Placeholder& entry : kPlaceholders) {
        // A note's empty text would match anything, and LineFeed is handled by the caller's
        // case-sensitive test.
        if (entry.token == Token::LineFeed || entry.token == Token::Note) continue;
        if (StartsWithNoCase(text, entry.text)) return &entry;
    }
    return nullptr;
}

std::string ExpandCustomText(std::string_view text, const Context& context) {
    LimitedText out(context.codePage);
    std::size_t pos = 0;
    while (pos < text.size() && !out.Full()) {
        const std::string_view rest = text.substr(pos);
        // The two characters backslash and 'n' in the source, in small letters only, give one line
        // feed.
        if (rest.starts_with("\\n")) {
            out.Append("\n");
            pos += 2;
        } else if (const Placeholder* match = MatchToken(rest)) {
            pos += match->text.size();
            double factor = 1.0;
            // For "[E6]*1.6", pos moves past "[E6]" and then past the four characters "*1.6", and
            // factor becomes 1.6.
            if (TakesFactor(match->token)) pos += ReadFactorSuffix(text.substr(pos), factor);
            out.Append(TokenValue(match->token, context, factor));
        } else {
            // A double-byte character is copied whole, so its trail byte is never scanned.
            const std::size_t length = platform::AnsiCharLength(text, pos, context.codePage);
            out.Append(rest.substr(0, length));
            pos += length;
        }
    }
    return out.Take();
}

// "EOS 5D [1/60s, F8.0, ISO 100]" of the classes "[E2] ([E3], [E4])" and "… [E5])".
std::string ExpandShootingSummary(const Context& context, bool withIso) {
    const PhotoInfo& info = context.info;
    const std::string model = context.Ansi(info.cameraModel);
    std::string exposure = ExposureText(info, true);
    if (!exposure.empty()) exposure += ", ";
    const std::string iso = withIso ? IsoValue(info.isoEquivalent, ", ISO ") : std::string();
    // Only when all four parts are missing is the result empty; otherwise missing parts leave gaps
    // such as "F0.0".
    if (model.empty() && exposure.empty() && info.apertureFNumber == 0 && iso.empty()) return {};
    // For model "EOS 5D", denominator 60, f/8 and ISO 100, this builds "EOS 5D [1/60s, F8.0, ISO
    // 100]".
    return model + " [" + exposure + "F" + Fixed(info.apertureFNumber, 1) + iso + "]";
}

}  // namespace

std::string ExpandMarkText(std::string_view markSourceAnsi, int markTextClass,
                           const PhotoInfo& info, const std::filesystem::path& sourcePath,
                           platform::UiLanguage language) {
    // The code page follows from the UI language.
    return ExpandMarkText(markSourceAnsi, markTextClass, info, sourcePath, language, platform::AnsiCodePage(language));
}

std::string ExpandMarkText(std::string_view markSource, int markTextClass, const PhotoInfo& info,
                           const std::filesystem::path& sourcePath, platform::UiLanguage language,
                           platform::CodePage codePage) {
    const Context context{info, sourcePath, language, codePage};
    std::string text;
    switch (markTextClass) {
    case 1: text = DateValue(Token::Date, context, kClassDateChars); break;
    case 2: text = context.Ansi(info.cameraModel); break;
    case 3: text = ExpandShootingSummary(context, false); break;
    case 4: text = ExpandShootingSummary(context, true); break;
    // Classes other than 1..4, 0 included, expand the mark's own text, which applies its own
    // limit.
    default: return ExpandCustomText(markSource, context);
    }
    // The fixed classes are capped the same way as custom text.
    LimitedText out(codePage);
    out.Append(text);
    return out.Take();
}

std::string ExpandMarkText(std::string_view markSourceAnsi, int markTextClass,
                           const PhotoInfo& info, const std::filesystem::path& sourcePath) {
    return ExpandMarkText(markSourceAnsi, markTextClass, info, sourcePath,
                          platform::CurrentUiLanguage());
}

bool IsBlankMarkText(std::string_view text) {
    // Empty text also counts as blank.
    return text.find_first_not_of(' ') == std::string_view::npos;
}

std::size_t ReadFactorSuffix(std::string_view text, double& factor) {
    constexpr std::size_t kMaxFactorChars = 44;
    // Without a leading '*', nothing is read and factor keeps the caller's value.
    if (text.empty() || text[0] != '*') return 0;
    std::size_t count = 0;
    // At most 44 digits and points are read: "*1.6mm" reads "1.6" and returns 4.
    while (count < kMaxFactorChars && 1 + count < text.size() &&
           (IsDigit(text[1 + count]) || text[1 + count] == '.'))
        ++count;
    if (count == 0) return 0;
    // atof's reading: the longest number at the start ("1.2.3" is 1.2, "." is 0).
    double value = 0;
    // The result is ignored, so input it cannot read leaves value at 0, as with ".".
    std::from_chars(text.data() + 1, text.data() + 1 + count, value, std::chars_format::fixed);
    factor = value;
    return count + 1;
}

std::string ExposureText(const PhotoInfo& info, bool withUnit) {
    const std::string unit = withUnit ? "s" : "";
    const int denominator = info.exposureDenominator;
    // Denominator 1 gives "1s" and 60 gives "1/60s".
    if (denominator != 0)
        return (denominator == 1 ? std::string("1") : "1/" + std::to_string(denominator)) + unit;
    const double t = info.exposureTime;
    if (t == 0) return {};
    // Below 0.01 s, three decimals: 0.004 gives "0.004s".
    if (t < 0.01) return Fixed(t, 3) + unit;
    if (t > 0.5) {
        const int whole = TruncateToInt(t);
        // Within 0.01 of a whole number prints the number alone, so 2.0 gives "2s" while 1.3 gives
        // "1.3s".
        return (t - whole < 0.01 ? std::to_string(whole) : Fixed(t, 1)) + unit;
    }
    // From 0.01 to 0.5 s, the rounded reciprocal: 0.04 gives 25.5, which truncates to "1/25s".
    return "1/" + std::to_string(TruncateToInt(1 / t + 0.5)) + unit;
}

std::string RemoveMillimetres(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pair = text[i] == 'm' && i + 1 < text.size() && text[i + 1] == 'm';
        // "mm" goes only after a digit or a blank: "EF24-70mm f/2.8" becomes "EF24-70 f/2.8",
        // while a leading "mm" or one inside a word stays.
        if (pair && i > 0 && (text[i - 1] == ' ' || IsDigit(text[i - 1]))) {
            ++i;  // drop both letters
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace km::metadata
