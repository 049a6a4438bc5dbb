/*
 * Checks that Qt's standard windows follow the UI language: in English no Qt translator is
 * installed, while in Korean one is and Qt's own texts come out translated.
 */
#include <QApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include "platform/ui_language.h"
#include "ui/application.h"

namespace km::ui::test {
namespace {

// Qt's own windows (the key file and font choosers) speak the UI language too.
TEST(Application, QtStandardWindowsGetKoreanTextsOnlyInKorean) {
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    EXPECT_EQ(InstallQtTranslations(*qApp), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QFileSystemModel", "Name"), QStringLiteral("Name"));

    platform::SetUiLanguageForTesting(platform::UiLanguage::Korean);
    QTranslator* korean = InstallQtTranslations(*qApp);
    ASSERT_NE(korean, nullptr) << "Qt's Korean translations are missing (scripts/bootstrap installs them)";
    EXPECT_EQ(QCoreApplication::translate("QFileSystemModel", "Name"), QStringLiteral("이름"));
    // The returned translator is the caller's to remove and delete; the language goes back to
    // English so later tests start from it.
    QCoreApplication::removeTranslator(korean);
    delete korean;
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
}

}  // namespace
}  // namespace km::ui::test
