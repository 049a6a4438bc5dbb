// Named convolution kernels in five groups, the emboss effect, unsharp-mask sharpening and blur.
// Every operation works in place on a PhotoBuffer and keeps its size.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"

namespace km::imaging {

/// One registered filter. Weights run row by row; row 0 applies to the lowest memory row.
struct ImgFilter {
    int kind = 0;                  // 0 single kernel, 4 gradient pair, -1 structuring element
    int width = 0, height = 0;     // columns, rows
    int divisor = 0;               // the weights below are already divided by it (0: as written)
    std::string name;
    std::vector<double> weights;   // width * height
    std::vector<double> weights2;  // second kernel of a gradient pair, else empty
};

/// A named, ordered list of filters.
struct ImgFilterGroup {
    std::string name;
    std::vector<ImgFilter> filters;
};

/// Where a filter sits in the table.
struct FilterIndex {
    int group = 0;
    int index = 0;
    friend bool operator==(const FilterIndex&, const FilterIndex&) = default;
};

inline constexpr int kBlurFilters = 0;
inline constexpr int kSharpenFilters = 1;
inline constexpr int kEdgeDetectionFilters = 2;
inline constexpr int kEmbossingFilters = 3;
inline constexpr int kCommonFilters = 4;

/// The table of kernels: "Blur Filters", "Sharpen Filters", "Edge Detection Filters",
/// "Embossing Filters", "Common Filters", each filter registered in its fixed order.
class CImgFilters {
public:
    CImgFilters();
    virtual ~CImgFilters() = default;

    /// Number of groups (5).
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    /// The group at that index, or nullptr when there is none.
    const ImgFilterGroup* Group(int group) const;
    /// The filter at (group, index), or nullptr when either is out of range.
    const ImgFilter* Filter(int group, int index) const;
    /// Index of the group with exactly that name.
    std::optional<int> FindGroup(std::string_view name) const;
    /// Position of the first filter with exactly that name.
    std::optional<FilterIndex> FindFilter(std::string_view name) const;

    /// Convolves the picture with the filter, borders by reflection. False when (group, index)
    /// names no filter; a structuring element (kind -1) is valid but leaves the picture as it is.
    /// cancel is asked between rows; false too when it stopped the filter (picture part done).
    [[nodiscard]] bool ApplyFilter(int group, int index, PhotoBuffer& photo,
                                   const platform::CancelToken& cancel = {}) const;
    /// The embossing filter at index, then every byte v becomes 255 when v >= 128, else v + 128.
    /// False (picture untouched) when index names no embossing filter; false when cancelled.
    [[nodiscard]] bool Emboss(PhotoBuffer& photo, int index, const platform::CancelToken& cancel = {}) const;

private:
    bool Apply(int group, int index, PhotoBuffer& photo, bool embossLift,
               const platform::CancelToken& cancel) const;
    std::vector<ImgFilterGroup> groups_;
};

/// Unsharp mask: smooths `passes` times with 1 2 1 / 2 4 2 / 1 2 1 (outermost rows and columns
/// copied from one step inside), keeps the picture entering pass `referencePass` as R, and sets
/// every byte to (R - amount * A) / (1 - amount), truncated and limited to 0..255, A being the
/// last smoothing. Leaves the picture unchanged when passes < 1, referencePass is outside
/// 0..passes-1, or amount is not below 1. cancel is asked between rows; false when it stopped
/// the sharpening (the picture then partly done).
bool UnsharpMask(PhotoBuffer& photo, int passes, int referencePass, double amount,
                 const platform::CancelToken& cancel = {});

/// Level 1: "Gaussian 3x3" once; level 2: "Gaussian 5x5" once; level 3: "Gaussian 5x5" twice.
/// Any other level leaves the picture unchanged. False when cancel stopped it.
bool Blur(PhotoBuffer& photo, int level, const platform::CancelToken& cancel = {});

}  // namespace km::imaging
