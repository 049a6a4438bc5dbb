#include "platform/ui_language.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace km::platform {
namespace {

bool IsSetAndNotEmpty(const char* value) { return value != nullptr && *value != '\0'; }

// -1 until the environment has been read; otherwise the UiLanguage's value.
std::atomic<int> g_language{-1};

}  // namespace

UiLanguage UiLanguageFromVariables(const char* kelvamironLang, const char* lcAll,
                                   const char* lcMessages, const char* lang) {
    if (IsSetAndNotEmpty(kelvamironLang)) {
        const std::string_view wanted = kelvamironLang;
        if (wanted == "ko") return UiLanguage::Korean;
        if (wanted == "en") return UiLanguage::English;
        // Any other value is a typo: fall through to the locale.
    }
    // The same precedence the C library uses for LC_MESSAGES.
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (IsSetAndNotEmpty(value))
            return std::string_view(value).starts_with("ko") ? UiLanguage::Korean
                                                             : UiLanguage::English;
    }
    return UiLanguage::English;
}

UiLanguage CurrentUiLanguage() {
    int language = g_language.load(std::memory_order_acquire);
    if (language < 0) {
        language = static_cast<int>(UiLanguageFromVariables(
            std::getenv("KELVAMIRON_LANG"), std::getenv("LC_ALL"),
            std::getenv("LC_MESSAGES"), std::getenv("LANG")));
        // Two first callers compute the same value, so a plain store is enough.
        g_language.store(language, std::memory_order_release);
    }
    return static_cast<UiLanguage>(language);
}

void SetUiLanguageForTesting(UiLanguage language) {
    g_language.store(static_cast<int>(language), std::memory_order_release);
}

}  // namespace km::platform
