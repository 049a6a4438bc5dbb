// Small bridges between the engine's UTF-8 texts and paths and Qt's strings.
#pragma once
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/ui_language.h"

namespace km::ui {

using platform::UiText;

inline QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
/// The form of the text for the program's language.
inline QString Tr(const UiText& text) { return ToQString(text()); }
inline std::string ToUtf8(const QString& text) { return text.toStdString(); }

/// Paths keep their bytes: Qt decodes and encodes them in the locale's file-name encoding.
std::filesystem::path ToPath(const QString& path);
QString FromPath(const std::filesystem::path& path);

/// Button texts every window shares.
inline constexpr UiText kTextOk{"OK", "확인"};
inline constexpr UiText kTextCancel{"Cancel", "취소"};

inline bool IsKorean() { return platform::CurrentUiLanguage() == platform::UiLanguage::Korean; }

}  // namespace km::ui
