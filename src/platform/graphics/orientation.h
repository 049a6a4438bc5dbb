// The eight Exif orientations as one value type: what shows a stored picture upright. They
// form a group (dihedral, of the square): two in a row are again one of the eight, and each has
// an inverse, so every turn a conversion makes (the Exif one, a file's own, the chosen one, the
// preview's buttons) adds up to one value and one pass over the pixels.
// It lives in the graphics layer because the decoders below the pixel code (a HEIF's own turn)
// speak it too; the pixel routines are in imaging/orientation.h.
#pragma once
#include <optional>

namespace km::platform {

/// Named by what makes the stored picture upright; the values are Exif's.
enum class Orientation : int {
    Normal = 1,      // as stored
    Mirror = 2,      // left and right exchanged
    Turn180 = 3,     // half a turn
    Flip = 4,        // top and bottom exchanged
    Transpose = 5,   // mirrored about the diagonal from the top left
    Turn90 = 6,      // a quarter turn clockwise
    Transverse = 7,  // mirrored about the diagonal from the top right
    Turn270 = 8,     // a quarter turn counter-clockwise
};

namespace detail {
// Each orientation as "mirror left-right (or not), then so many quarter turns clockwise".
struct OrientationParts {
    int quarters;
    bool mirror;
};
inline constexpr OrientationParts kOrientationParts[9] = {
    {0, false}, {0, false}, {0, true}, {2, false}, {2, true}, {3, true}, {1, false}, {1, true}, {3, false}};
inline constexpr Orientation kOrientationOfParts[4][2] = {
    {Orientation::Normal, Orientation::Mirror},   {Orientation::Turn90, Orientation::Transverse},
    {Orientation::Turn180, Orientation::Flip},    {Orientation::Turn270, Orientation::Transpose}};
}  // namespace detail

/// Quarter turns clockwise that follow the mirror (0..3).
constexpr int QuartersOf(Orientation o) { return detail::kOrientationParts[static_cast<int>(o)].quarters; }
/// True when the picture is mirrored left-right before its quarter turns.
constexpr bool MirrorsFirst(Orientation o) { return detail::kOrientationParts[static_cast<int>(o)].mirror; }
/// True when the upright picture exchanges width and height.
constexpr bool SwapsSides(Orientation o) { return QuartersOf(o) % 2 == 1; }

/// The mirror (when asked), then quartersClockwise quarter turns; any count, negative ones too.
constexpr Orientation OrientationOf(int quartersClockwise, bool mirrorFirst) {
    return detail::kOrientationOfParts[(quartersClockwise % 4 + 4) % 4][mirrorFirst ? 1 : 0];
}
/// A clockwise turn by (angleDegrees / 90) mod 4 quarters, as imaging::TurnQuarter counts them.
constexpr Orientation TurnBy(int angleDegrees) { return OrientationOf(angleDegrees / 90, false); }

/// first, then second, as one orientation.
constexpr Orientation Then(Orientation first, Orientation second) {
    // A mirror reverses the sense of the turns that came before it.
    const int quarters = QuartersOf(second) + (MirrorsFirst(second) ? -QuartersOf(first) : QuartersOf(first));
    return OrientationOf(quarters, MirrorsFirst(first) != MirrorsFirst(second));
}
/// What undoes o: Then(o, Inverse(o)) is Normal. Every mirroring one is its own inverse.
constexpr Orientation Inverse(Orientation o) {
    return MirrorsFirst(o) ? o : OrientationOf(-QuartersOf(o), false);
}

/// The orientation an Exif tag value names; nothing for values outside 1..8.
constexpr std::optional<Orientation> OrientationFromExif(int value) {
    if (value < 1 || value > 8) return std::nullopt;
    return static_cast<Orientation>(value);
}
/// The Exif tag value (1..8).
constexpr int ExifValueOf(Orientation o) { return static_cast<int>(o); }

}  // namespace km::platform
