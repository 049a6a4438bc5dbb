/*
 * Computes where marks land. Image and text anchors differ in how they treat positions outside
 * 0..8 and in how they round when centring. Both sum in 64 bits and then saturate to int.
 * DrawImageMark uses IsWhollyOffCanvas to decide whether dragged offsets are reset.
 */
#include "imaging/marks.h"

#include <algorithm>
#include <climits>

namespace km::imaging {
namespace {

// Offsets come from stored settings and may be anything: add in 64 bits and saturate.
int Saturate(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

int MarkColumn(int position) {
    // C remainders: a negative position gives a negative column.
    const int column = position % 3;
    // For example, position -4 gives a remainder of -1, counted as column 0.
    return column < 0 ? 0 : column;
}

int MarkRow(int position) {
    const int row = position / 3;
    // Position 10 gives row 3, counted as 0; with its column 1 a text mark lands top centre, while
    // AnchorImageMark returns (0, 0).
    return row < 0 || row > 2 ? 0 : row;
}

MarkPoint AnchorImageMark(int position, int canvasWidth, int canvasHeight, int w, int h,
                          int offsetX, int offsetY) {
    if (position < 0 || position > 8) return {};
    const int column = position % 3, row = position / 3;
    // On a canvas 1000 wide with w 201, the centre column gives (1000 - 201) / 2 = 399 here, while
    // AnchorTextMark gives 500 - 100 = 400.
    const long long x = column == 0 ? offsetX
                        : column == 1 ? (static_cast<long long>(canvasWidth) - w) / 2 + offsetX
                                      : static_cast<long long>(canvasWidth) + offsetX - w;
    const long long y = row == 0 ? offsetY
                        : row == 1 ? (static_cast<long long>(canvasHeight) - h) / 2 + offsetY
                                   : static_cast<long long>(offsetY) + canvasHeight - h;
    return {Saturate(x), Saturate(y)};
}

MarkPoint AnchorTextMark(int position, int canvasWidth, int canvasHeight, int w, int h,
                         int offsetX, int offsetY) {
    const int column = MarkColumn(position), row = MarkRow(position);
    const long long x = static_cast<long long>(offsetX) +
                        (column == 1   ? canvasWidth / 2 - w / 2
                         : column == 2 ? static_cast<long long>(canvasWidth) - w
                                       : 0);
    const long long y = static_cast<long long>(offsetY) +
                        (row == 1   ? canvasHeight / 2 - h / 2
                         : row == 2 ? static_cast<long long>(canvasHeight) - h
                                    : 0);
    return {Saturate(x), Saturate(y)};
}

bool IsWhollyOffCanvas(int x, int y, int w, int h, int canvasWidth, int canvasHeight) {
    // In 64 bits: offsets dragged far away must not wrap back onto the canvas.
    const long long right = static_cast<long long>(x) + w, bottom = static_cast<long long>(y) + h;
    // right < 1 means the exclusive right edge is at or left of column 0.
    return right < 1 || x >= canvasWidth || bottom < 1 || y >= canvasHeight;
}

}  // namespace km::imaging
