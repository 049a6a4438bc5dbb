/*
 * Turns options and a source path into a result path: a destination folder chosen by folderMode, a
 * file name, and the extension of the chosen encoder. The name is either the source's own name or
 * a prefix, a two-piece naming scheme and a postfix. BuildOutputPath drives the work. Its
 * four-argument form supplies today's date and the Exif reader to the six-argument form, which
 * calls DestinationFolder and SchemeNamePart. SchemeNamePart looks up kNamingSchemes by
 * namingScheme and renders each piece through RenderPiece. Only the date schemes read the source's
 * shooting date.
 */
#include "engine/output_naming.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <optional>

#include "metadata/shooting_date.h"
#include "platform/graphics/codecs.h"
#include "platform/paths.h"

namespace km::engine {
namespace {

using platform::kPathSeparator;

// The pieces a scheme joins with '-'. A shooting-date piece of a photo without a date is
// left out together with its hyphen.
enum class Piece { None, Number, Today, SourceName, ShotDate, ShotDateTime };

// Two pieces are joined in order, and a None second piece gives a one-piece name. numberDigits
// only matters when a piece is Number; it is 0 in schemes without one.
struct NamingScheme {
    Piece first;
    Piece second;
    int numberDigits;  // minimum width of the number; wider numbers grow
};

// Indexed by namingScheme, in the order of the output page's drop list.
constexpr std::array<NamingScheme, kNamingSchemeCount> kNamingSchemes{{
    {Piece::Number, Piece::None, 4},
    {Piece::Number, Piece::None, 3},
    {Piece::Number, Piece::None, 2},
    {Piece::Today, Piece::Number, 4},
    {Piece::Today, Piece::Number, 3},
    {Piece::Today, Piece::Number, 2},
    {Piece::Today, Piece::SourceName, 0},
    {Piece::SourceName, Piece::None, 0},
    {Piece::SourceName, Piece::Number, 4},
    {Piece::SourceName, Piece::Number, 3},
    {Piece::SourceName, Piece::Number, 2},
    {Piece::SourceName, Piece::ShotDate, 0},
    {Piece::SourceName, Piece::ShotDateTime, 0},
    {Piece::ShotDate, Piece::Number, 4},
    {Piece::ShotDate, Piece::Number, 3},
    {Piece::ShotDate, Piece::Number, 2},
    {Piece::ShotDate, Piece::SourceName, 0},
    {Piece::ShotDateTime, Piece::Number, 4},
    {Piece::ShotDateTime, Piece::Number, 3},
    {Piece::ShotDateTime, Piece::Number, 2},
    {Piece::ShotDateTime, Piece::SourceName, 0},
}};

// Schemes 11-20 of the table each hold one of these pieces, and they alone make SchemeNamePart
// read Exif.
bool IsShotPiece(Piece piece) { return piece == Piece::ShotDate || piece == Piece::ShotDateTime; }

// Characters a Windows file name cannot hold become blanks, so names travel well.
std::string BlankForbidden(std::string text) {
    // Only the prefix and postfix pass through here, so a prefix "a:b" becomes "a b". The source's
    // own name is not passed through it.
    for (char& c : text)
        if (std::string_view(":/\\*?\"<>|").find(c) != std::string_view::npos) c = ' ';
    return text;
}

// The Exif date separators become hyphens; the other forbidden characters blanks.
std::string CleanShootingDate(std::string text) {
    for (char& c : text) {
        // Example: "2018:03:01 22:12:30" becomes "2018-03-01 22-12-30"; the blank between the date
        // and the time stays.
        if (c == ':' || c == '/') c = '-';
        else if (std::string_view("\\*?\"<>|").find(c) != std::string_view::npos) c = ' ';
    }
    return text;
}

std::string FormatNumber(int number, int digits) {
    char text[32];
    // Names count from 1, so number 41 with 4 digits prints "0042". The width is only a minimum,
    // so number 12344 with 3 digits prints all of "12345". The long long cast keeps number + 1
    // from overflowing at INT_MAX.
    std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(number) + 1);
    return text;
}

std::string FormatDate(const LocalDate& date) {
    char text[48];
    // The date 2018-03-01 gives "20180301". The all-zero date of an unreadable clock gives
    // "00000".
    std::snprintf(text, sizeof text, "%d%02d%02d", date.year, date.month, date.day);
    return text;
}

// These are borrowed references, so a NameInputs lives only inside one SchemeNamePart call, next
// to the strings it points to.
struct NameInputs {
    int number;
    int numberDigits;
    const LocalDate& today;
    const std::string& sourceName;
    const std::string& shotDateTime;  // as stored in Exif, "" when the photo has none
};

// nullopt means the piece adds nothing, not even its hyphen. None always gives it, and so do the
// shooting-date pieces when the photo has no date.
std::optional<std::string> RenderPiece(Piece piece, const NameInputs& in) {
    switch (piece) {
        case Piece::None: return std::nullopt;
        case Piece::Number: return FormatNumber(in.number, in.numberDigits);
        case Piece::Today: return FormatDate(in.today);
        case Piece::SourceName: return in.sourceName;
        case Piece::ShotDate:
        case Piece::ShotDateTime:
            if (in.shotDateTime.empty()) return std::nullopt;
            // ShotDate keeps the first 10 characters, the "YYYY:MM:DD" part.
            return CleanShootingDate(piece == Piece::ShotDate ? in.shotDateTime.substr(0, 10)
                                                              : in.shotDateTime);
    }
    return std::nullopt;
}

std::string SchemeNamePart(const ConversionOptions& options, const std::filesystem::path& source,
                           const std::string& sourceName, int number, const LocalDate& today,
                           const ShootingDateReader& readShootingDate) {
    // An out-of-range scheme gives an empty middle part, which leaves just the prefix and the
    // postfix.
    if (options.namingScheme < 0 || options.namingScheme >= kNamingSchemeCount) return {};
    const NamingScheme& scheme = kNamingSchemes[options.namingScheme];
    // Reading Exif costs a file open: only the date schemes pay it.
    const bool needsDate = IsShotPiece(scheme.first) || IsShotPiece(scheme.second);
    // A missing reader counts as no date, so the date pieces drop out.
    const std::string shot = needsDate && readShootingDate ? readShootingDate(source) : "";
    const NameInputs inputs{number, scheme.numberDigits, today, sourceName, shot};

    std::string name;
    // Example: scheme 3 (Today, Number, 4) with today 2018-03-01 and number 41 gives
    // "20180301-0042". Scheme 12 (SourceName, ShotDateTime) for "IMG_0042" without a date gives
    // just "IMG_0042".
    for (const Piece piece : {scheme.first, scheme.second}) {
        const std::optional<std::string> text = RenderPiece(piece, inputs);
        if (!text) continue;
        if (!name.empty()) name += '-';
        name += *text;
    }
    return name;
}

}  // namespace

LocalDate TodayLocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Either failure returns the all-zero date. tm counts years from 1900 and months from 0, hence
    // the two corrections below.
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool SchemeHasNumber(int scheme) {
    if (scheme < 0 || scheme >= kNamingSchemeCount) return false;
    const NamingScheme& s = kNamingSchemes[scheme];
    // The pipeline's NextNumberAllowed combines this with renameFiles.
    return s.first == Piece::Number || s.second == Piece::Number;
}

std::string_view ExtensionForFileType(int fileType) {
    const platform::EncoderEntry* encoder = platform::EncoderFor(fileType);
    // An unknown fileType has no encoder entry, so it gets an empty extension here and no quality
    // below.
    return encoder ? encoder->extension : std::string_view{};
}

bool FileTypeTakesQuality(int fileType) {
    const platform::EncoderEntry* encoder = platform::EncoderFor(fileType);
    return encoder && encoder->takesQuality;
}

std::string DestinationFolder(const ConversionOptions& options,
                              const std::filesystem::path& firstFile,
                              const std::filesystem::path& source) {
    // Mode 2 puts results under outputPath. makeSubFolder adds the name of the folder that holds
    // the source, so a source in folder "trip" lands in outputPath, separator, "trip", separator.
    if (options.folderMode == 2) {
        std::string folder = options.outputPath + kPathSeparator;
        if (!options.makeSubFolder) return folder;
        // The name of the folder that holds the source; a source in the root adds none.
        std::string sourceFolder = platform::SplitPath(source).folder;
        // The folder part's last character, its trailing separator, is dropped so that rfind finds
        // the separator before the holder's name.
        if (!sourceFolder.empty()) sourceFolder.pop_back();
        const std::size_t slash = sourceFolder.rfind(kPathSeparator);
        const std::string holder =
            slash == std::string::npos ? sourceFolder : sourceFolder.substr(slash + 1);
        if (!holder.empty()) folder += holder + kPathSeparator;
        return folder;
    }
    // Mode 1 uses the folder named by eachFileFolderName beside the source. Every other mode uses
    // firstFileFolderName beside the first file of the run.
    const bool besideSource = options.folderMode == 1;
    const platform::PathParts base = platform::SplitPath(besideSource ? source : firstFile);
    const std::string& name = besideSource ? options.eachFileFolderName
                                           : options.firstFileFolderName;
    return base.drive + base.folder + name + kPathSeparator;
}

std::filesystem::path BuildOutputPath(const ConversionOptions& options,
                                      const std::filesystem::path& firstFile,
                                      const std::filesystem::path& source, int number) {
    // The six-argument form takes the date and the reader as arguments instead.
    return BuildOutputPath(options, firstFile, source, number, TodayLocalDate(),
                           metadata::ReadShootingDateTime);
}

std::filesystem::path BuildOutputPath(const ConversionOptions& options,
                                      const std::filesystem::path& firstFile,
                                      const std::filesystem::path& source, int number,
                                      const LocalDate& today,
                                      const ShootingDateReader& readShootingDate) {
    const std::string sourceName = platform::SplitPath(source).name;
    // With renaming off, the name is the source's own name and BlankForbidden never touches it.
    // With renaming on, sourceName still feeds the SourceName piece.
    std::string name = sourceName;
    if (options.renameFiles) {
        name = BlankForbidden(options.fileNamePrefix) +
               SchemeNamePart(options, source, sourceName, number, today, readShootingDate) +
               BlankForbidden(options.fileNamePostfix);
    }
    // The folder already ends with a separator. The extension depends on fileType alone and is
    // empty for an unknown type.
    return DestinationFolder(options, firstFile, source) + name +
           std::string(ExtensionForFileType(options.fileType));
}

}  // namespace km::engine
