// The user-interface language and the two-language texts. The language is fixed once from
// the environment; every user-visible text carries an English and a Korean form.
#pragma once
#include <string_view>

namespace km::platform {

enum class UiLanguage { English, Korean };

/// The language the variables ask for: KELVAMIRON_LANG "ko" or "en" wins; otherwise the
/// first of LC_ALL, LC_MESSAGES, LANG that is set and non-empty, Korean when it starts
/// with "ko". Null pointers stand for unset variables.
UiLanguage UiLanguageFromVariables(const char* kelvamironLang, const char* lcAll,
                                   const char* lcMessages, const char* lang);
/// The program's language: read from the environment on first use, then kept.
UiLanguage CurrentUiLanguage();
/// Replaces the kept language, so tests can run either UI.
void SetUiLanguageForTesting(UiLanguage language);

/// A user-visible text in both languages, UTF-8.
struct UiText {
    std::string_view english;
    std::string_view korean;

    /// The form for the given language.
    constexpr std::string_view In(UiLanguage language) const {
        return language == UiLanguage::Korean ? korean : english;
    }
    /// The form for CurrentUiLanguage().
    std::string_view operator()() const { return In(CurrentUiLanguage()); }
};

}  // namespace km::platform
