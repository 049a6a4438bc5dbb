/*
 * Checks how the interface language is picked from the program's override and the locale
 * variables, and how the picked language is kept and used to choose between the two forms of a
 * text. The first test runs a table of override, LC_ALL, LC_MESSAGES and LANG values through
 * UiLanguageFromVariables. The fixture saves the process-wide language when it is built and
 * restores it in TearDown, so a test that switches the language leaves later tests unaffected.
 */
#include "platform/ui_language.h"

#include <gtest/gtest.h>

namespace km::platform {
namespace {

// The columns follow the order of precedence: override, then LC_ALL, LC_MESSAGES, LANG. For
// example, LC_ALL "C" decides English even though LANG is "ko_KR", and with every column unset the
// result is English.
TEST(UiLanguageFromVariables, FirstSetLocaleVariableDecides) {
    const struct {
        const char* override_;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        UiLanguage expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, UiLanguage::English},
        {nullptr, nullptr, nullptr, "ko_KR.UTF-8", UiLanguage::Korean},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", UiLanguage::English},
        {nullptr, nullptr, "ko_KR.UTF-8", "en_US.UTF-8", UiLanguage::Korean},
        {nullptr, "en_US.UTF-8", "ko_KR.UTF-8", "ko_KR.UTF-8", UiLanguage::English},
        {nullptr, "ko", nullptr, "en_US", UiLanguage::Korean},
        // An empty variable counts as unset and the next one decides.
        {nullptr, "", "", "ko_KR.eucKR", UiLanguage::Korean},
        {nullptr, "", "en_GB", "ko_KR", UiLanguage::English},
        {nullptr, "C", nullptr, "ko_KR", UiLanguage::English},
        // "ko" must start the value.
        {nullptr, nullptr, nullptr, "en_KO", UiLanguage::English},
        // The program's own variable wins; values other than ko/en are ignored.
        {"ko", "en_US", nullptr, nullptr, UiLanguage::Korean},
        {"en", nullptr, nullptr, "ko_KR.UTF-8", UiLanguage::English},
        {"korean", nullptr, nullptr, "en_US", UiLanguage::English},
        {"fr", nullptr, nullptr, "ko_KR", UiLanguage::Korean},
        {"", nullptr, nullptr, "ko_KR", UiLanguage::Korean},
    };
    for (const auto& c : cases) {
        // Every failure is labelled with the four inputs, with nulls printed as "(unset)". Without
        // the label, a failure in the loop would not show which row failed.
        SCOPED_TRACE(testing::Message()
                     << (c.override_ ? c.override_ : "(unset)") << " / "
                     << (c.lcAll ? c.lcAll : "(unset)") << " / "
                     << (c.lcMessages ? c.lcMessages : "(unset)") << " / "
                     << (c.lang ? c.lang : "(unset)"));
        EXPECT_EQ(UiLanguageFromVariables(c.override_, c.lcAll, c.lcMessages, c.lang),
                  c.expected);
    }
}

class UiLanguageSwitch : public testing::Test {
protected:
    void TearDown() override { SetUiLanguageForTesting(saved_); }
    // This is read when the fixture is constructed, before the test body switches the language, so
    // TearDown puts back what earlier code had set.
    UiLanguage saved_ = CurrentUiLanguage();
};

TEST_F(UiLanguageSwitch, CurrentLanguageIsKeptUntilReplaced) {
    SetUiLanguageForTesting(UiLanguage::Korean);
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::Korean);
    // Reading the language a second time checks that reading it does not reset or recompute it.
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::Korean);
    SetUiLanguageForTesting(UiLanguage::English);
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::English);
}

TEST_F(UiLanguageSwitch, TextPicksTheFormOfTheLanguage) {
    constexpr UiText text{"Progress", "진행 상태"};
    // The static_assert shows that In works at compile time on a constexpr UiText. Calling text()
    // with no argument uses the current language instead.
    static_assert(text.In(UiLanguage::Korean) == "진행 상태");
    EXPECT_EQ(text.In(UiLanguage::English), "Progress");
    EXPECT_EQ(text.In(UiLanguage::Korean), "진행 상태");

    SetUiLanguageForTesting(UiLanguage::Korean);
    EXPECT_EQ(text(), "진행 상태");
    SetUiLanguageForTesting(UiLanguage::English);
    EXPECT_EQ(text(), "Progress");
}

}  // namespace
}  // namespace km::platform
