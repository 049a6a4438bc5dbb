// Where the tests find the source tree and the real camera photos. The folders are compiled
// into one small object (test_paths.cpp), so every test file compiles the same in any
// checkout and a compiler cache can share it between them.
#pragma once

#include <string>

namespace km_test_paths {
const std::string& SourceDir();
const std::string& FixturePhotos();
}  // namespace km_test_paths

#define KM_SOURCE_DIR (::km_test_paths::SourceDir())
#define KM_FIXTURE_PHOTOS (::km_test_paths::FixturePhotos())
