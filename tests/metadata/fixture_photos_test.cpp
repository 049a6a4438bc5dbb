// Real camera photos read through the section reader and the Exif parser, compared field
// by field with what exiftool (and, for raw maker-note values, exiv2) read from the same
// files (expected.jsonl). Where this program's own rules give another value on purpose,
// the case is listed with its reason; every other difference is a fault.
#include "support/test_paths.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "metadata/exif_parser.h"
#include "metadata/json_value.h"
#include "metadata/jpeg_sections.h"
#include "metadata/photo_info.h"
#include "platform/codepage.h"
#include "platform/ui_language.h"

namespace km::metadata {
namespace {

using km::test::JsonReader;
using km::test::JsonValue;

// Fixture directory; expected.jsonl and every photo it names are read from here.
const std::filesystem::path kPhotos = KM_FIXTURE_PHOTOS;

// Reads one JSON object per line and skips blank lines. A line that fails to parse fails the test
// with its first 80 characters and is left out of the list.
std::vector<JsonValue> LoadRecords() {
    std::vector<JsonValue> records;
    std::ifstream lines(kPhotos / "expected.jsonl");
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        auto record = JsonReader::Parse(line);
        EXPECT_TRUE(record) << line.substr(0, 80);
        if (record) records.push_back(std::move(*record));
    }
    return records;
}

// Both sides of every comparison go through this, with five significant digits and no trailing
// zeros. So 18 and 18.0 both become 18, 1/60 becomes 0.016667, and float noise past five digits is
// ignored.
std::string Format(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", value);
    return text;
}

// One record's oracle values, looked up by "Group:Tag" or exiv2 key.
class Oracle {
public:
    // The four pointers point into the record, so an Oracle must not outlive it. Any of them may
    // be null when the record lacks that part, and every lookup checks before use.
    explicit Oracle(const JsonValue& record)
        : numeric_(record.Path({"exiftool", "numeric"})), printed_(record.Path({"exiftool", "printed"})),
          exiv2_(record.Path({"exiv2", "tags"})), structure_(record.Find("structure")) {}

    // Only string values count; a number stored under the key gives nullopt.
    std::optional<std::string> Text(const char* key) const {
        const JsonValue* v = numeric_ ? numeric_->Find(key) : nullptr;
        if (!v || v->kind != JsonValue::Kind::String) return std::nullopt;
        return v->text;
    }
    // Numbers, also when exiftool wrote them as text; "undef" and the like count as absent.
    std::optional<double> Number(const char* key) const {
        const JsonValue* v = numeric_ ? numeric_->Find(key) : nullptr;
        if (!v) return std::nullopt;
        if (v->kind == JsonValue::Kind::Number) return v->number;
        if (v->kind != JsonValue::Kind::String) return std::nullopt;
        char* end = nullptr;
        const double value = std::strtod(v->text.c_str(), &end);
        if (end == v->text.c_str() || *end != 0) return std::nullopt;
        return value;
    }
    std::optional<std::string> Printed(const char* key) const {
        const JsonValue* v = printed_ ? printed_->Find(key) : nullptr;
        if (!v || v->kind != JsonValue::Kind::String) return std::nullopt;
        return v->text;
    }
    // Reads the "raw" entry under an exiv2 key such as Exif.Image.Make.
    std::optional<std::string> Exiv2Raw(const char* key) const {
        const JsonValue* v = exiv2_ ? exiv2_->Path({key, "raw"}) : nullptr;
        if (!v || v->kind != JsonValue::Kind::String) return std::nullopt;
        return v->text;
    }
    const JsonValue* Structure(std::string_view key) const {
        return structure_ ? structure_->Find(key) : nullptr;
    }

private:
    const JsonValue* numeric_;
    const JsonValue* printed_;
    const JsonValue* exiv2_;
    const JsonValue* structure_;
};

// Truncates to maxChars UTF-16 units rather than bytes. A two-byte UTF-8 character counts once,
// and a surrogate pair counts twice.
std::string Cut(const std::string& text, std::size_t maxChars) {
    std::u16string wide = platform::Utf8ToUtf16(text);
    if (wide.size() > maxChars) wide.resize(maxChars);
    return platform::Utf16ToUtf8(wide);
}

// N from an exposure exiftool prints as "1/N"; 0 for every other form.
int DenominatorFromPrinted(const std::optional<std::string>& printed) {
    int n = 0;
    char rest = 0;
    if (printed && std::sscanf(printed->c_str(), "1/%d%c", &n, &rest) == 1) return n;
    return 0;
}

// The value that a Canon camera-settings or shot-info code stands for in this program.
int CanonIsoFromCode(int code) {
    switch (code) {
        case 15: return -1;
        case 16: return 50;
        case 17: return 100;
        case 18: return 200;
        case 19: return 400;
        default: return 0;
    }
}

// name ties an oracle value to one of ours. OracleFields fills oracle, and FillOurs then fills
// ours under the same name.
struct Field {
    std::string name, ours, oracle;
};

// What the independent tools say, turned into this record's fields.
std::vector<Field> OracleFields(const Oracle& o, bool isCanon, bool isNikon) {
    std::vector<Field> f;
    // An absent value takes the given default, which matches the preset the reader starts from. So
    // a tag neither side has still compares equal.
    const auto number = [&](const char* name, std::optional<double> value, double absent) {
        f.push_back({name, "", Format(value.value_or(absent))});
    };
    // exiftool strips trailing blanks and reads "8.3" as a number; exiv2's raw value is the
    // text as written, which is what the record keeps.
    const auto raw = [&](const char* name, const char* key, std::size_t maxChars) {
        f.push_back({name, "", Cut(o.Exiv2Raw(key).value_or(""), maxChars)});
    };
    // Limits in UTF-16 units: 31 for the make, 39 for the model and software.
    raw("make", "Exif.Image.Make", 31);
    raw("model", "Exif.Image.Model", 39);
    raw("software", "Exif.Image.Software", 39);
    const std::string original = o.Text("ExifIFD:DateTimeOriginal").value_or("");
    // DateTimeOriginal counts only when it is non-empty, does not start with a blank and does not
    // start with "0000". Otherwise ModifyDate is used.
    const bool originalCounts = !original.empty() && original[0] != ' ' && original.rfind("0000", 0) != 0;
    f.push_back({"dateTime", "", originalCounts ? original : o.Text("IFD0:ModifyDate").value_or("")});
    const double orientation = o.Number("IFD0:Orientation").value_or(0);
    // An orientation outside 1 to 8 is compared as 0.
    number("orientation", orientation >= 1 && orientation <= 8 ? orientation : 0, 0);
    number("width", o.Number("File:ImageWidth"), 0);
    number("height", o.Number("File:ImageHeight"), 0);
    // isColor is 1 only for three colour components, so a one-component grey file gives 0.
    number("isColor", o.Number("File:ColorComponents").value_or(0) == 3 ? 1 : 0, 0);
    const JsonValue* sof = o.Structure("sof");
    int process = 0;
    // The comma operator runs both steps inside the if: "SOF0" gives 0xC0 and "SOF2" gives 0xC2.
    // Without a marker, process stays 0.
    if (sof && sof->Find("marker")) std::sscanf(sof->Find("marker")->text.c_str(), "SOF%d", &process), process += 0xC0;
    number("process", process, 0);

    const auto exposure = o.Number("ExifIFD:ExposureTime");
    // ExposureTime first, else ShutterSpeedValue. The denominator comes from the printed form of
    // whichever tag was chosen.
    number("exposureTime", exposure ? exposure : o.Number("ExifIFD:ShutterSpeedValue"), 0);
    number("exposureDenominator", DenominatorFromPrinted(o.Printed(exposure ? "ExifIFD:ExposureTime" : "ExifIFD:ShutterSpeedValue")), 0);
    const auto fNumber = o.Number("ExifIFD:FNumber");
    number("apertureFNumber", fNumber ? fNumber : o.Number("ExifIFD:ApertureValue"), 0);

    std::optional<double> iso = o.Number("ExifIFD:ISO");
    // The Canon camera-settings code is used only when Exif has no ISO.
    if (!iso && isCanon && o.Exiv2Raw("Exif.CanonCs.ISOSpeed"))
        iso = CanonIsoFromCode(std::stoi(*o.Exiv2Raw("Exif.CanonCs.ISOSpeed")));
    int nikonIso = 0;
    // "%*d %d" skips the first number and takes the second, so "0 200" gives 200. Only values from
    // 1 to 4999 are accepted.
    if (!iso && isNikon && o.Exiv2Raw("Exif.Nikon3.ISOSpeed") &&
        std::sscanf(o.Exiv2Raw("Exif.Nikon3.ISOSpeed")->c_str(), "%*d %d", &nikonIso) == 1 && nikonIso >= 1 && nikonIso <= 4999)
        iso = nikonIso;
    number("isoEquivalent", iso, 0);
    number("focalLength", o.Number("ExifIFD:FocalLength"), 0);
    const auto flash = o.Number("ExifIFD:Flash");
    // Flash counts as used when any of the low three bits is set: 25 gives 1 and 16 gives 0.
    // Absence gives -1.
    number("flashUsed", flash ? std::optional<double>((static_cast<int>(*flash) & 7) != 0) : std::nullopt, -1);
    number("exposureBias", o.Number("ExifIFD:ExposureCompensation"), -900);
    number("distance", o.Number("ExifIFD:SubjectDistance"), 0);

    // Canon codes become this program's own metering (10..12) and light source (50..56).
    std::optional<double> metering = o.Number("ExifIFD:MeteringMode");
    // Canon metering 3, 4 and 5 become 10, 11 and 12, which replace the Exif metering mode.
    if (const auto canon = o.Number("Canon:MeteringMode"); isCanon && canon && *canon >= 3 && *canon <= 5)
        metering = 10 + (*canon - 3);
    number("meteringMode", metering, -1);
    std::optional<double> light = o.Number("ExifIFD:LightSource");
    // exiftool's reading first: it also finds the values of a maker note that was moved.
    std::optional<double> canonBalance = o.Number("Canon:WhiteBalance");
    // exiv2's raw value is used only when exiftool gave none.
    if (const auto raw = o.Exiv2Raw("Exif.CanonSi.WhiteBalance"); !canonBalance && raw) canonBalance = std::stoi(*raw);
    if (isCanon && canonBalance) {
        const int code = static_cast<int>(*canonBalance);
        // Codes 0 to 6 map to 50 to 56, and 16 also maps to 56. Any other code leaves the Exif
        // light source in place.
        if (code >= 0 && code <= 6) light = 50 + code;
        else if (code == 16) light = 56;
    }
    number("lightSource", light, 0);
    // A Canon exposure mode replaces the program; it must agree with the Exif program
    // (Canon 1 program, 2 shutter priority, 3 aperture priority, 4 manual).
    std::optional<double> program = o.Number("ExifIFD:ExposureProgram");
    const bool hasCanonSettings = o.Exiv2Raw("Exif.CanonCs.Lens") || o.Exiv2Raw("Exif.CanonCs.ISOSpeed");
    if (isCanon && hasCanonSettings && program) {
        // Exif program 2 becomes 11, 4 becomes 12, 3 becomes 13 and 1 becomes 14. This is done
        // only when Canon camera settings exist. Other programs pass through unchanged.
        const std::map<int, int> canonMode = {{2, 11}, {4, 12}, {3, 13}, {1, 14}};
        if (const auto it = canonMode.find(static_cast<int>(*program)); it != canonMode.end()) program = it->second;
    }
    number("exposureProgram", program, 0);

    std::string comment = o.Text("ExifIFD:UserComment").value_or("");
    while (!comment.empty() && comment.back() == ' ') comment.pop_back();
    if (comment.empty()) comment = o.Text("File:Comment").value_or("");
    f.push_back({"comments", "", Cut(comment, 199)});

    const auto thumbLength = o.Number("IFD1:ThumbnailLength");
    const auto thumbOffset = o.Number("IFD1:ThumbnailOffset");
    // Compared as the text "length at offset". Either value missing gives "none".
    f.push_back({"thumbnail", "", thumbLength && thumbOffset
                                      ? Format(*thumbLength) + " at " + Format(*thumbOffset) : "none"});
    if (isCanon) {
        // exiftool's focal range in whole millimetres as the record keeps them; exiftool also
        // finds the values of a note that was moved (its footer names where it was written).
        // Without it, exiv2's raw "long short units".
        const auto minFocal = o.Number("Canon:MinFocalLength"), maxFocal = o.Number("Canon:MaxFocalLength");
        if (minFocal && maxFocal) {
            // The small epsilon keeps a value that sits just under a whole number, such as
            // 17.999999999, from flooring one millimetre low.
            number("lensMinFocal", static_cast<int>(std::floor(*minFocal + 1e-9)), 0);
            number("lensMaxFocal", static_cast<int>(std::floor(*maxFocal + 1e-9)), 0);
        } else {
            int longFocal = 0, shortFocal = 0, units = 0;
            if (const auto lens = o.Exiv2Raw("Exif.CanonCs.Lens"))
                std::sscanf(lens->c_str(), "%d %d %d", &longFocal, &shortFocal, &units);
            // Raw "55 18 1" gives a min of 18 and a max of 55. Units of 0 give 0 and avoid a
            // division by zero.
            number("lensMinFocal", units != 0 ? shortFocal / units : 0, 0);
            number("lensMaxFocal", units != 0 ? longFocal / units : 0, 0);
        }
        // Owner name is cut to 32 units.
        f.push_back({"ownerName", "", Cut(o.Exiv2Raw("Exif.Canon.OwnerName").value_or(""), 32)});
    }
    if (isNikon) {
        const auto nikon = [&](const char* name, const char* key) {
            // Every Nikon text field is cut to 15 units.
            f.push_back({name, "", Cut(o.Exiv2Raw(key).value_or(""), 15)});
        };
        nikon("nikonQuality", "Exif.Nikon3.Quality");
        nikon("nikonWhiteBalance", "Exif.Nikon3.WhiteBalance");
        nikon("nikonSharpness", "Exif.Nikon3.Sharpening");
        nikon("nikonFocusMode", "Exif.Nikon3.Focus");
        // nikonColorMode comes from tag 0x8D, which exiv2 calls ColorHue: not in the records.
    }
    return f;
}

// loaded is LoadFile's result. thumbnailTiffOffset is set only when the thumbnail pointer lies
// inside one of the loaded sections.
struct Reading {
    bool loaded = false;
    PhotoInfo info;
    std::optional<std::size_t> thumbnailTiffOffset;
};

// Reads a photo's metadata as the metadata reader does: presets, then the sections.
Reading ReadFixture(const std::filesystem::path& path) {
    Reading r;
    // The same presets that FreshRecord uses and that OracleFields takes as its defaults, so
    // absent values compare equal.
    r.info.exposureBias = -900;
    r.info.flashUsed = -1;
    r.info.meteringMode = -1;
    JpegSections sections;
    // The record is filled through the info pointer while the sections are loaded.
    r.loaded = sections.LoadFile(path, WantMetadata, {.info = &r.info});
    if (r.info.thumbnailLocation) {
        for (const JpegSection& s : sections.Sections()) {
            const std::uint8_t* begin = s.data.data();
            // Pointer range test against each section's own buffer. The pointer's distance from
            // the section start, less 8, is kept, and FillOurs adds the record's
            // exif_tiff_offset_in_file so the total can match exiftool's ThumbnailOffset.
            if (r.info.thumbnailLocation >= begin && r.info.thumbnailLocation < begin + s.data.size())
                r.thumbnailTiffOffset = static_cast<std::size_t>(r.info.thumbnailLocation - begin) - 8;
        }
        // A thumbnail pointer that no section contains fails here.
        EXPECT_TRUE(r.thumbnailTiffOffset) << "thumbnail outside every section";
    }
    return r;
}

// tiffInFile is 0 when the record gives no offset.
void FillOurs(std::vector<Field>& fields, const Reading& r, std::size_t tiffInFile) {
    const PhotoInfo& i = r.info;
    std::string thumbnail = "none";
    if (i.thumbnailLocation && r.thumbnailTiffOffset)
        thumbnail = Format(i.thumbnailSize) + " at " + Format(static_cast<double>(*r.thumbnailTiffOffset + tiffInFile));
    const std::map<std::string, std::string> ours = {
        {"make", i.cameraMake}, {"model", i.cameraModel}, {"software", i.software},
        {"dateTime", i.dateTime}, {"orientation", Format(i.orientation)}, {"width", Format(i.width)},
        {"height", Format(i.height)}, {"isColor", Format(i.isColor)}, {"process", Format(i.process)},
        {"exposureTime", Format(i.exposureTime)}, {"exposureDenominator", Format(i.exposureDenominator)},
        {"apertureFNumber", Format(i.apertureFNumber)}, {"isoEquivalent", Format(i.isoEquivalent)},
        {"focalLength", Format(i.focalLength)}, {"flashUsed", Format(i.flashUsed)},
        {"exposureBias", Format(i.exposureBias)}, {"distance", Format(i.distance)},
        {"meteringMode", Format(i.meteringMode)}, {"lightSource", Format(i.lightSource)},
        {"exposureProgram", Format(i.exposureProgram)}, {"comments", i.comments},
        {"thumbnail", thumbnail}, {"lensMinFocal", Format(i.lensMinFocal)},
        {"lensMaxFocal", Format(i.lensMaxFocal)}, {"ownerName", i.ownerName},
        {"nikonQuality", i.nikonQuality}, {"nikonWhiteBalance", i.nikonWhiteBalance},
        {"nikonSharpness", i.nikonSharpness}, {"nikonFocusMode", i.nikonFocusMode},
        {"nikonColorMode", i.nikonColorMode},
    };
    // Keys that OracleFields never emits, such as nikonColorMode, are simply not compared.
    for (Field& f : fields) f.ours = ours.at(f.name);
}

// Values this program gives on purpose where the tools say something else.
struct Deliberate {
    // Looked up by file and field. Each entry must still differ from the tools' value, and if ours
    // is non-null it must equal ours exactly.
    const char* file;
    const char* field;
    const char* ours;  // what the program's rule makes of the tools' value
    const char* reason;
};

// A null `ours` marks a value the tools' records do not carry; it is only checked to differ.
const Deliberate kDeliberate[] = {
    {"Canon_EOS_40D_usercomment.jpg", "comments", "",
     "a UserComment whose character code is eight zero bytes is read whole, so its first zero "
     "ends the text"},
    {"Nikon_COOLPIX_P6000_gps.jpg", "comments", "                                                                                                                   ",
     "only blanks at the very end of a UserComment are cut; this one ends in a zero after "
     "\"ASCII\" 0 0 0, two skipped blanks and 115 more blanks"},
    {"Canon_PowerShot_SX60HS_orient6.jpg", "exposureProgram", nullptr,
     "no Exif ExposureProgram: the Canon exposure mode (10..15) stands alone; the note was moved "
     "by -128 bytes and is read where its footer says it was written, as exiftool does"},
    {"Canon_PowerShot_SX60HS_orient6.jpg", "distance", nullptr,
     "no Exif SubjectDistance: the Canon shot-info distance (cm / 100) of the moved note fills it"},
    {"Canon_EOS_300D.jpg", "exposureProgram", nullptr,
     "no Exif ExposureProgram: the Canon exposure mode (10..15) stands alone"},
    {"Canon_PowerShot_SX240_grey.jpg", "exposureProgram", nullptr,
     "no Exif ExposureProgram: the Canon exposure mode (10..15) stands alone"},
    {"Canon_PowerShot_S40.jpg", "exposureProgram", nullptr,
     "no Exif ExposureProgram: the Canon exposure mode (10..15) stands alone"},
    {"Canon_EOS_300D.jpg", "distance", nullptr,
     "no Exif SubjectDistance: the Canon shot-info distance (cm / 100) fills it"},
    {"Canon_PowerShot_SX240_grey.jpg", "distance", nullptr,
     "no Exif SubjectDistance: the Canon shot-info distance (cm / 100) fills it"},
    {"Canon_PowerShot_S40.jpg", "distance", nullptr,
     "no Exif SubjectDistance: the Canon shot-info distance (cm / 100) fills it"},
};

}  // namespace

TEST(FixturePhotos, AgreeWithTheIndependentTools) {
    // The UI language is fixed before any photo is read.
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    const std::vector<JsonValue> records = LoadRecords();
    // Exactly 46 records, so lost or unparsed lines fail the test here.
    ASSERT_EQ(records.size(), 46u);
    // Collects the deliberate entries actually hit, so the final loop can flag entries that no
    // longer match any field.
    std::set<std::pair<std::string, std::string>> used;
    for (const JsonValue& record : records) {
        const std::string file = record.Find("file")->text;
        SCOPED_TRACE(file);
        const Oracle oracle(record);
        const std::string make = oracle.Text("IFD0:Make").value_or("");
        const bool isCanon = make == "Canon";
        // Canon must be the exact make. Nikon makes start with "NIKON" or "Nikon".
        const bool isNikon = make.size() >= 5 && (make.rfind("NIKON", 0) == 0 || make.rfind("Nikon", 0) == 0);
        const Reading reading = ReadFixture(kPhotos / file);
        // Every fixture starts with FF D8; a file cut short still counts as read (17 bytes).
        const JsonValue* soi = oracle.Structure("soi");
        // The load result must equal the record's SOI flag.
        EXPECT_EQ(reading.loaded, soi && soi->boolean);

        std::vector<Field> fields = OracleFields(oracle, isCanon, isNikon);
        const JsonValue* tiffInFile = oracle.Structure("exif_tiff_offset_in_file");
        FillOurs(fields, reading, tiffInFile && tiffInFile->kind == JsonValue::Kind::Number
                                      ? static_cast<std::size_t>(tiffInFile->number) : 0);
        for (const Field& f : fields) {
            const Deliberate* listed = nullptr;
            // When several entries match, the last one wins.
            for (const Deliberate& d : kDeliberate)
                if (file == d.file && f.name == d.field) listed = &d;
            if (!listed) {
                EXPECT_EQ(f.ours, f.oracle) << file << " " << f.name;
                continue;
            }
            used.insert({file, f.name});
            // With ours null, only the difference below is checked.
            if (listed->ours) {
                EXPECT_EQ(f.ours, listed->ours) << f.name << ": " << listed->reason;
            }
            // An entry whose value now agrees with the tools fails the test, so the list cannot
            // keep stale exceptions.
            EXPECT_NE(f.ours, f.oracle) << f.name << " no longer differs: drop it from the list";
        }
    }
    // Each entry must have been used at least once; a wrong file or field name fails here.
    for (const Deliberate& d : kDeliberate) EXPECT_TRUE(used.count({d.file, d.field})) << d.file << " " << d.field;
}

}  // namespace km::metadata
