/*
 * Checks that FIFOs, whether standing in for the banner file in the program folder or named as a
 * photo on the command line, are refused without ever being opened for reading.
 */
#include "ui/controls/picture_ex.h"

#include "support/watched_fifo.h"
#include "ui/file_list.h"
#include "ui/ui_fixture.h"
#include "ui/ui_text.h"

namespace km::ui::test {
namespace {

using PictureExTest = UiTest;

TEST_F(PictureExTest, FifosAsBannerOrListedFileAreNeverOpened) {
    // mkfifo fails on a path that already exists, so any banner file left there is removed first.
    std::filesystem::remove(Program() / "advs1.dat");
    const km::test::WatchedFifo banner(Program() / "advs1.dat"), photo(temp_ / "fifo.jpg");
    ASSERT_TRUE(banner.Made() && photo.Made());
    PictureEx picture;
    EXPECT_FALSE(picture.Load(FromPath(banner.Path())));

    MessageBoxes boxes;
    const auto window = StartWindow({photo.Path()});  // the FIFO named on the command line
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("실행에 필요한 파일을 찾을 수 없습니다.")))
        << boxes.texts[0].toStdString();
    // No picture control is made and the list stays empty, since neither FIFO counts as a file.
    EXPECT_EQ(window->findChild<PictureEx*>(QStringLiteral("65535")), nullptr);
    EXPECT_EQ(window->findChild<FileList*>()->Count(), 0);
    EXPECT_FALSE(banner.WasOpenedForReading());
    EXPECT_FALSE(photo.WasOpenedForReading());
}

}  // namespace
}  // namespace km::ui::test
