#include "skins/frame_skin.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <string_view>

#include "platform/profile_file.h"
#include "platform/regular_file.h"

namespace km::skins {
namespace {

using platform::ProfileFile;

constexpr std::size_t kVersionUnits = 15;  // the record's 16-character field less its NUL
constexpr std::size_t kTitleUnits = 255;

struct PieceSections {
    std::string_view skin;  // "file" and the piece sizes
    std::string_view make;  // stretch mode, extra space and picture position
};
// Direction 0 uses the first pair; direction 1 the second (landscape) and third (portrait).
constexpr PieceSections kDirection0Sections{"Skin", "Make"};
constexpr PieceSections kOrientationSections[2] = {{"Skin-Horz", "Make-Horz"},
                                                   {"Skin-Vert", "Make-Vert"}};

struct PieceKey {
    std::string_view key;
    PieceSize FramePieces::*size;
};
constexpr PieceKey kPieceKeys[] = {
    {"upleft", &FramePieces::upLeft},   {"upmid", &FramePieces::upMid},
    {"upright", &FramePieces::upRight}, {"ctleft", &FramePieces::ctLeft},
    {"ctright", &FramePieces::ctRight}, {"btleft", &FramePieces::btLeft},
    {"btmid", &FramePieces::btMid},     {"btright", &FramePieces::btRight},
};

bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d" as sscanf reads it: blanks, an optional sign, digits; text moves past what was
// read. Nothing when no digit follows. Values beyond int are held at its limits.
std::optional<int> ScanInt(std::string_view& text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsScanSpace(text[pos])) ++pos;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    const std::size_t firstDigit = pos;
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = std::min(value * 10 + (text[pos] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (pos == firstDigit) return std::nullopt;
    text.remove_prefix(pos);
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// "%d": target keeps its value when the text holds no number.
void ScanOne(std::string_view text, int& target) {
    if (const auto value = ScanInt(text)) target = *value;
}

// "%d %d": the second number is read only after the first, so "10,20" gives just 10.
void ScanTwo(std::string_view text, int& first, int& second) {
    const auto a = ScanInt(text);
    if (!a) return;
    first = *a;
    if (const auto b = ScanInt(text)) second = *b;
}

// The version as a decimal number; text that does not start with one counts as 0.
double ParseVersion(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} ? value : 0.0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

FrameType TypeFromText(std::string_view text) {
    if (EqualsIgnoringCase(text, "transparent")) return FrameType::Transparent;
    if (EqualsIgnoringCase(text, "transparent_fit")) return FrameType::TransparentFit;
    return FrameType::Opaque;
}

// The skin folder + "file", joined as text: a name written with Windows separators or with a
// leading separator still stays below the folder.
std::filesystem::path BitmapPath(const std::filesystem::path& skinFolder, std::string file) {
    std::replace(file.begin(), file.end(), '\\', '/');
    std::string joined = skinFolder.string();
    if (!joined.empty() && joined.back() != '/') joined += '/';
    return std::filesystem::path(joined + file);
}

bool OpensForReading(const std::filesystem::path& path) {
    return platform::CanReadRegularFile(path);
}

bool BitmapOpens(const ProfileFile& profile, std::string_view section,
                 const std::filesystem::path& skinFolder) {
    return OpensForReading(BitmapPath(skinFolder, profile.GetString(section, "file")));
}

void ReadPieces(const ProfileFile& profile, const PieceSections& sections,
                const std::filesystem::path& skinFolder, FramePieces& pieces) {
    pieces.bitmapPath = BitmapPath(skinFolder, profile.GetString(sections.skin, "file"));
    for (const PieceKey& piece : kPieceKeys) {
        PieceSize& size = pieces.*piece.size;
        ScanTwo(profile.GetString(sections.skin, piece.key), size.width, size.height);
    }
    ScanOne(profile.GetString(sections.make, "stretch_mode"), pieces.stretchMode);
    ScanTwo(profile.GetString(sections.make, "extraspace"), pieces.extraSpace.x,
            pieces.extraSpace.y);
    ScanTwo(profile.GetString(sections.make, "pic_drawpt"), pieces.picDrawPoint.x,
            pieces.picDrawPoint.y);
}

}  // namespace

namespace {

// Sizes come from the definition file as read; a position past the int range lies past any
// bitmap as well, so it is held at the limit instead of wrapping round.
int Beyond(int a, int b) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) + b, INT_MIN, INT_MAX));
}

}  // namespace

PieceRect PieceSourceRect(const FramePieces& p, FramePiece piece) {
    switch (piece) {
        case FramePiece::UpLeft: return {0, 0, p.upLeft.width, p.upLeft.height};
        case FramePiece::UpMid: return {p.upLeft.width, 0, p.upMid.width, p.upMid.height};
        case FramePiece::UpRight:
            return {Beyond(p.upLeft.width, p.upMid.width), 0, p.upRight.width, p.upRight.height};
        case FramePiece::CtLeft: return {0, p.upLeft.height, p.ctLeft.width, p.ctLeft.height};
        case FramePiece::CtRight:
            return {Beyond(p.upLeft.width, p.upMid.width), p.upRight.height, p.ctRight.width,
                    p.ctRight.height};
        case FramePiece::BtLeft:
            return {0, Beyond(p.upLeft.height, p.ctLeft.height), p.btLeft.width, p.btLeft.height};
        case FramePiece::BtMid:
            return {p.btLeft.width, Beyond(p.upMid.height, p.ctLeft.height), p.btMid.width,
                    p.btMid.height};
        case FramePiece::BtRight:
            return {Beyond(p.btLeft.width, p.btMid.width), Beyond(p.upRight.height, p.ctRight.height),
                    p.btRight.width, p.btRight.height};
    }
    return {};
}

bool IsUsableSkin(const std::filesystem::path& definitionPath,
                  const std::filesystem::path& skinFolder) {
    const ProfileFile profile = ProfileFile::Load(definitionPath);
    const std::string version = profile.GetString("Info", "ver", {}, kVersionUnits);
    const std::string directionText = profile.GetString("Info", "direction");
    if (version.empty() || directionText.empty()) return false;
    const double number = ParseVersion(version);
    if (number != 1.0 && number != 1.5) return false;
    int direction = 0;
    ScanOne(directionText, direction);
    if (direction == 0) return BitmapOpens(profile, kDirection0Sections.skin, skinFolder);
    if (direction == 1) {
        return BitmapOpens(profile, kOrientationSections[0].skin, skinFolder) &&
               BitmapOpens(profile, kOrientationSections[1].skin, skinFolder);
    }
    return false;
}

void ReadFrameSkin(FrameSkin& skin, const std::filesystem::path& definitionPath,
                   const std::filesystem::path& skinFolder, bool piecesOnly) {
    const ProfileFile profile = ProfileFile::Load(definitionPath);
    if (!piecesOnly) {
        skin = FrameSkin{};
        skin.definitionPath = definitionPath;
        skin.version = profile.GetString("Info", "ver", {}, kVersionUnits);
        skin.title = profile.GetString("Info", "title", {}, kTitleUnits);
        ScanOne(profile.GetString("Info", "direction"), skin.direction);
        // Below 1.5 the format had no transparent frames, whatever "type" says.
        if (ParseVersion(skin.version) >= 1.5) skin.type = TypeFromText(profile.GetString("Info", "type"));
    }
    if (skin.direction == 0) {
        ReadPieces(profile, kDirection0Sections, skinFolder, skin.pieces[0]);
        return;
    }
    ReadPieces(profile, kOrientationSections[0], skinFolder, skin.pieces[0]);
    ReadPieces(profile, kOrientationSections[1], skinFolder, skin.pieces[1]);
}

}  // namespace km::skins
