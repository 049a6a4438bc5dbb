// Widget tests need one QApplication for the whole run; it is always offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include "ui/application.h"
#include "ui/ui_fixture.h"

namespace {

// An answer still waiting when its test ends would write into that test's finished locals.
class DropPendingAnswers : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        qDeleteAll(km::ui::test::PendingAnswers().children());
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    km::ui::SetUpApplication(app);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropPendingAnswers);
    return RUN_ALL_TESTS();
}
