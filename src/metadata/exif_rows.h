// The rows that the Exif information window lists for one photo: a label in the UI language
// and a value taken from PhotoInfo. No window here; the UI shows the rows and copies them.
#pragma once
#include <string>
#include <vector>

#include "metadata/photo_info.h"
#include "platform/ui_language.h"

namespace km::metadata {

struct ExifRow {
    std::string label;  // UTF-8, in the UI language
    std::string value;  // UTF-8
};

/// The rows for info in display order; rows whose value is absent are left out. fileIndex is
/// the photo's 0-based place among fileCount files of the list ("Number" shows index + 1).
std::vector<ExifRow> FillExifList(const PhotoInfo& info, int fileIndex, int fileCount,
                                  platform::UiLanguage language);

/// The rows as the window copies them: one "label : value" line each, ended by a line feed.
std::string ExifRowsAsText(const std::vector<ExifRow>& rows);

}  // namespace km::metadata
