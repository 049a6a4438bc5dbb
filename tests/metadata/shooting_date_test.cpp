#include "metadata/shooting_date.h"

#include <gtest/gtest.h>

namespace km::metadata {
namespace {

TEST(ReadShootingDateTime, FileThatCannotBeReadHasNoDate) {
    EXPECT_EQ(ReadShootingDateTime("/no/such/folder/IMG_0001.JPG"), "");
    EXPECT_EQ(ReadShootingDateTime(""), "");
}

}  // namespace
}  // namespace km::metadata
