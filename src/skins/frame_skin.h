// A frame skin's definition file: an ini-style file naming one or two frame bitmaps and the
// sizes of the eight border pieces cut from them. Reading never fails: what is missing or
// does not parse becomes 0. Texts are read as platform::ProfileFile reads them (a file
// without a BOM that is not UTF-8 is in the ANSI code page of the UI language).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace km::skins {

/// Width and height of one border piece, in frame-bitmap pixels.
struct PieceSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PieceSize&, const PieceSize&) = default;
};

/// A point or an offset in frame-bitmap pixels.
struct FramePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const FramePoint&, const FramePoint&) = default;
};

/// The frame kinds; the values are the ones stored in the skin catalogue.
enum class FrameType : std::int16_t {
    Opaque = 0,          // pieces copied over the canvas
    Transparent = 1,     // "transparent": pieces with alpha laid over the picture
    TransparentFit = 2,  // "transparent_fit": the whole image with alpha stretched over it
};

/// The pieces of one orientation, read from a "Skin…" and a "Make…" section.
struct FramePieces {
    std::filesystem::path bitmapPath;  // skin folder + "file"
    PieceSize upLeft, upMid, upRight, ctLeft, ctRight, btLeft, btMid, btRight;
    FramePoint extraSpace;    // how much wider and higher the framed result is than the picture
    FramePoint picDrawPoint;  // the picture's top-left corner within the frame
    int stretchMode = 0;      // 0: edges stretched; otherwise edges tiled
    friend bool operator==(const FramePieces&, const FramePieces&) = default;
};

/// One parsed definition file.
struct FrameSkin {
    std::string version;  // "ver", UTF-8, at most 15 UTF-16 units of the file's text
    std::string title;    // "title", UTF-8, at most 255 UTF-16 units
    int direction = 0;    // 0: one frame for all pictures; 1: landscape and portrait frames
    FrameType type = FrameType::Opaque;
    std::filesystem::path definitionPath;
    std::array<FramePieces, 2> pieces;  // [0] direction 0 or landscape; [1] portrait (direction 1)
    friend bool operator==(const FrameSkin&, const FrameSkin&) = default;
};

/// The eight pieces, in the order of the fields of FramePieces.
enum class FramePiece { UpLeft, UpMid, UpRight, CtLeft, CtRight, BtLeft, BtMid, BtRight };

/// A rectangle in the frame bitmap.
struct PieceRect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const PieceRect&, const PieceRect&) = default;
};

/// Where a piece lies in the frame bitmap; the position follows from the piece sizes alone
/// (sums past the int range are held at its limits).
PieceRect PieceSourceRect(const FramePieces& pieces, FramePiece piece);

/// True when "ver" is 1 or 1.5, "direction" is 0 or 1 and every bitmap it names opens for
/// reading (skinFolder + "file" of "Skin", or of both "Skin-Horz" and "Skin-Vert").
bool IsUsableSkin(const std::filesystem::path& definitionPath,
                  const std::filesystem::path& skinFolder);

/// Fills skin from the definition file. piecesOnly false: clears skin, stores the path and reads
/// "Info" and the piece sections. piecesOnly true: only the piece sections are read again
/// (direction taken from skin); a missing or unparsable number then keeps its value.
void ReadFrameSkin(FrameSkin& skin, const std::filesystem::path& definitionPath,
                   const std::filesystem::path& skinFolder, bool piecesOnly);

}  // namespace km::skins
