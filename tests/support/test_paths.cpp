/*
 * Holds the source and fixture photo folders, each built once from values given at compile time.
 */
#include "support/test_paths.h"

namespace km_test_paths {

const std::string& SourceDir() {
    static const std::string folder = KM_SOURCE_DIR_VALUE;
    return folder;
}

const std::string& FixturePhotos() {
    static const std::string folder = KM_FIXTURE_PHOTOS_VALUE;
    return folder;
}

}  // namespace km_test_paths
