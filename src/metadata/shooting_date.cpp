#include "metadata/shooting_date.h"

#include "metadata/photo_info.h"
#include "metadata/photo_metadata_reader.h"

namespace km::metadata {

std::string ReadShootingDateTime(const std::filesystem::path& source) {
    // Only the date is needed: no thumbnail, no lens library.
    PhotoInfo info;
    ReadPhotoMetadata(source, false, {}, false, info);
    return info.dateTime;
}

}  // namespace km::metadata
