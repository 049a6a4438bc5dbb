#include "metadata/shooting_date.h"

namespace km::metadata {

std::string ReadShootingDateTime(const std::filesystem::path& source) {
    return {};  // no Exif reader yet: every photo counts as one without a date
}

}  // namespace km::metadata
