// Widget tests need one QApplication for the whole run; it is always offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include "ui/application.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    km::ui::SetUpApplication(app);
    return RUN_ALL_TESTS();
}
