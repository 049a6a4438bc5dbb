/*
 * Implements the info command: each named file is read for its photo metadata and printed either
 * as the Exif window's rows or as one JSON object per line. For JSON, a second metadata-only read
 * of the file finds where the thumbnail and the date sit inside the Exif block, measured from its
 * TIFF header. PhotoInfoJson builds the object by hand through small helpers that escape text and
 * format numbers, writing null for values the reader marks as absent.
 */
#include "cli/info_command.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/convert_command.h"
#include "engine/text_format.h"
#include "metadata/exif_location.h"
#include "metadata/exif_rows.h"
#include "metadata/jpeg_sections.h"
#include "metadata/photo_metadata_reader.h"

namespace km::cli {

namespace {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string JsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    // to_chars writes the shortest text that reads back as the same double; NaN and infinities
    // have no JSON form, hence null above.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Local time with its offset, e.g. "2024-05-01T13:45:00+09:00".
std::string LocalIso8601(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // On failure the result is the bare JSON null rather than a quoted string.
    if (localtime_r(&time, &local) == nullptr) return "null";
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso(text);
    // %z yields "+0900"; inserting a colon before its last two characters gives "+09:00" as in the
    // example above.
    if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
    return "\"" + iso + "\"";
}

// The reader frees the sections it parsed, so the places inside the Exif block come from a
// second, metadata-only read that keeps them while they are measured.
ExifPlacement FindPlacement(const std::filesystem::path& file) {
    metadata::JpegSections sections;
    metadata::PhotoInfo info;
    ExifPlacement placement;
    if (!sections.LoadFile(file, metadata::WantMetadata, {.info = &info})) return placement;
    const metadata::JpegSection* exif = sections.FindExifSection();
    // The first 8 bytes are skipped to reach the TIFF header, so a shorter section yields no
    // offsets at all.
    if (exif == nullptr || exif->data.size() < 8) return placement;
    const std::uint8_t* tiffHeader = exif->data.data() + 8;  // length, then "Exif\0\0"
    const std::uint8_t* end = exif->data.data() + exif->data.size();
    const auto offsetOf = [&](const std::uint8_t* p) {
        // A null pointer or one outside the section's data gives -1, which PhotoInfoJson prints as
        // null.
        return p != nullptr && p >= tiffHeader && p < end ? static_cast<long>(p - tiffHeader) : -1L;
    };
    if (info.thumbnailSize > 0) placement.thumbnailOffset = offsetOf(info.thumbnailLocation);
    placement.dateTimeOffset = offsetOf(info.dateTimeLocation);
    return placement;
}

}  // namespace

std::string PhotoInfoJson(const std::filesystem::path& file, bool readable,
                          const metadata::PhotoInfo& info, const ExifPlacement& placement) {
    std::string json = "{";
    bool first = true;
    // field writes a comma before every entry but the first; text and number quote or format the
    // value before passing it on.
    const auto field = [&](std::string_view name, const std::string& value) {
        json += first ? "" : ", ";
        first = false;
        json += JsonString(name) + ": " + value;
    };
    const auto text = [&](std::string_view name, const std::string& value) { field(name, JsonString(value)); };
    const auto number = [&](std::string_view name, double value) { field(name, JsonNumber(value)); };
    // The reader marks some absent values with sentinels, -1 for flashUsed and meteringMode and
    // -900 for exposureBias, and those become null here.
    const auto orNull = [](bool absent, double value) { return absent ? std::string("null") : JsonNumber(value); };

    text("file", file.string());
    field("readable", readable ? "true" : "false");
    text("fileName", info.fileName);
    // A fileTime of 0 prints null; otherwise LocalIso8601 already returns a quoted string or null.
    field("fileTime", info.fileTime != 0 ? LocalIso8601(info.fileTime) : "null");
    number("fileSize", info.fileSize);
    text("cameraMake", info.cameraMake);
    text("cameraModel", info.cameraModel);
    text("dateTime", info.dateTime);
    text("software", info.software);
    number("height", info.height);
    number("width", info.width);
    number("orientation", info.orientation);
    number("isColor", info.isColor);
    number("process", info.process);
    field("flashUsed", orNull(info.flashUsed == -1, info.flashUsed));
    number("focalLength", info.focalLength);
    number("exposureTime", info.exposureTime);
    number("exposureDenominator", info.exposureDenominator);
    number("apertureFNumber", info.apertureFNumber);
    number("distance", info.distance);
    number("ccdWidth", info.ccdWidth);
    field("exposureBias", orNull(info.exposureBias == -900, info.exposureBias));
    number("lightSource", info.lightSource);
    field("meteringMode", orNull(info.meteringMode == -1, info.meteringMode));
    number("exposureProgram", info.exposureProgram);
    number("isoEquivalent", info.isoEquivalent);
    number("compressionLevel", info.compressionLevel);
    text("comments", info.comments);
    text("ownerName", info.ownerName);
    field("thumbnail", placement.thumbnailOffset < 0
                           ? std::string("null")
                           : "{\"offset\": " + std::to_string(placement.thumbnailOffset) +
                                 ", \"size\": " + std::to_string(info.thumbnailSize) + "}");
    field("dateTimeOffset", placement.dateTimeOffset < 0 ? "null" : std::to_string(placement.dateTimeOffset));
    number("lensMinFocal", info.lensMinFocal);
    number("lensMaxFocal", info.lensMaxFocal);
    text("nikonQuality", info.nikonQuality);
    text("nikonWhiteBalance", info.nikonWhiteBalance);
    text("nikonSharpness", info.nikonSharpness);
    text("nikonFocusMode", info.nikonFocusMode);
    text("lensText", info.lensText);
    text("lensRangeText", info.lensRangeText);
    text("nikonColorMode", info.nikonColorMode);
    number("metadataComplete", info.metadataComplete);
    number("isSrgb", info.isSrgb);
    field("hasLocation", info.hasLocation ? "true" : "false");
    std::string kinds;
    // Set bits become names in the fixed order gps, places, serials; GPS and serials together give
    // ["gps", "serials"].
    for (const auto& [bit, name] : {std::pair{metadata::kLocationGps, "gps"}, std::pair{metadata::kLocationPlaces, "places"},
                                    std::pair{metadata::kLocationSerials, "serials"}})
        if (info.locationKinds & bit) kinds += std::string(kinds.empty() ? "" : ", ") + "\"" + name + "\"";
    field("locationKinds", "[" + kinds + "]");
    return json + "}";
}

namespace {

// "yes (GPS data, serial numbers)", or "none".
std::string LocationText(const metadata::PhotoInfo& info, platform::UiLanguage language) {
    // Without a location only the absent text is shown; otherwise the present text is followed by
    // the kinds found, comma-joined in a fixed order.
    if (!info.hasLocation) return std::string(kTextLocationAbsent.In(language));
    std::string kinds;
    for (const auto& [bit, text] : {std::pair{metadata::kLocationGps, &kTextLocationGps},
                                    std::pair{metadata::kLocationPlaces, &kTextLocationPlaces},
                                    std::pair{metadata::kLocationSerials, &kTextLocationSerials}}) {
        if (!(info.locationKinds & bit)) continue;
        if (!kinds.empty()) kinds += ", ";
        kinds += text->In(language);
    }
    return std::string(kTextLocationPresent.In(language)) + " (" + kinds + ")";
}

}  // namespace

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::vector<std::filesystem::path> files;
    bool onlyFiles = false;
    for (const std::string& arg : args) {
        // Anything not starting with '-' is a file, as are an empty argument and everything after
        // "--"; a lone "-" is an unknown option.
        if (onlyFiles || arg.empty() || arg[0] != '-') {
            files.emplace_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--json") {
            json = true;
        } else {
            err << "kelvamiron-cli: unknown option '" << arg << "'\n" << kTextInfoUsage();
            return kExitUsage;
        }
    }
    if (files.empty()) {
        err << "kelvamiron-cli: no FILE to read\n" << kTextInfoUsage();
        return kExitUsage;
    }
    int status = kExitOk;
    for (std::size_t i = 0; i < files.size(); ++i) {
        metadata::PhotoInfo info;
        // A file that cannot be read sets the exit status but does not stop the loop; its rows or
        // JSON object are still printed, with readable false.
        const bool readable = metadata::ReadPhotoMetadata(files[i], false, {}, true, info);
        if (!readable) {
            err << "kelvamiron-cli: " << engine::FormatText(kTextNoExifRead(), files[i].string().c_str()) << '\n';
            status = kExitFileFailed;
        }
        if (json) {
            // Each JSON object goes on its own line, so several files give JSON Lines rather than
            // one array.
            out << PhotoInfoJson(files[i], readable, info, FindPlacement(files[i])) << '\n';
            continue;
        }
        // With several files each gets a "== path" heading, separated from the previous file's
        // output by a blank line.
        if (files.size() > 1) out << (i > 0 ? "\n" : "") << "== " << files[i].string() << '\n';
        const platform::UiLanguage language = platform::CurrentUiLanguage();
        out << metadata::ExifRowsAsText(metadata::FillExifList(info, static_cast<int>(i),
                                                               static_cast<int>(files.size()), language));
        // The location row is added only for a readable file.
        if (readable) out << kTextLocationRow.In(language) << " : " << LocationText(info, language) << '\n';
    }
    return status;
}

}  // namespace km::cli
