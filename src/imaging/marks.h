// Where signature marks land on the result canvas: the nine anchors, the wholly-off-canvas
// test, and the table of drawn rectangles the preview window hit-tests.
#pragma once
#include <array>
#include <cstdint>

namespace km::imaging {

/// A drawn mark in canvas pixels, right and bottom exclusive; all zero for "nothing drawn".
struct MarkRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const MarkRect&, const MarkRect&) = default;
};

/// Slots 0-3 hold text marks 1-4, slots 4-7 image marks 1-4.
using MarkRectTable = std::array<MarkRect, 8>;
constexpr int TextMarkSlot(int textMarkIndex) { return textMarkIndex; }    // index 0..3
constexpr int ImageMarkSlot(int imageMarkIndex) { return 4 + imageMarkIndex; }  // index 0..3

/// The preview's size change for an image mark, in pixels (text marks take a percentage).
struct MarkSize {
    int width = 0, height = 0;
};

/// What drawing one mark did besides painting.
struct MarkOutcome {
    MarkRect rect;              // where it was drawn, for the rectangle table
    bool offsetsReset = false;  // it lay wholly off the canvas: offsets are 0 now (refresh page)
    bool requestUsed = false;   // the resize request was applied and should be cleared
};

struct MarkPoint {
    int x = 0, y = 0;
};

/// The anchor column (0 left, 1 centre, 2 right) and row (0 top, 1 middle, 2 bottom) of a
/// stored position: position % 3 and position / 3, either counting as 0 outside 0..2.
int MarkColumn(int position);
int MarkRow(int position);

/// Top-left of an image mark of w x h anchored at position 0..8 (Top Left .. Bottom Right)
/// with offsets; centring is (W - w) / 2 + offset. Other positions give (0, 0).
MarkPoint AnchorImageMark(int position, int canvasWidth, int canvasHeight, int w, int h,
                          int offsetX, int offsetY);
/// Top-left of a text mark at MarkColumn and MarkRow of position; centring is
/// W / 2 + offset - w / 2.
MarkPoint AnchorTextMark(int position, int canvasWidth, int canvasHeight, int w, int h,
                         int offsetX, int offsetY);
/// True when the rectangle at (x, y) of w x h has no pixel on a W x H canvas:
/// x + w < 1, x >= W, y + h < 1 or y >= H.
bool IsWhollyOffCanvas(int x, int y, int w, int h, int canvasWidth, int canvasHeight);

}  // namespace km::imaging
