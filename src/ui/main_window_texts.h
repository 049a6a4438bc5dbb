// Every text the main window shows, English and Korean.
#pragma once
#include "platform/ui_language.h"

namespace km::ui {

using platform::UiText;

// The buttons carry mnemonics (Alt+letter), the same letter in both languages.
inline constexpr UiText kTextSelectedFile{"Selected File :", "파일 선택 :"};
// Each button text pairs an English and a Korean string; the letter after & is the mnemonic, so
// the Korean strings repeat it in brackets at the end.
inline constexpr UiText kTextLoadFile{"&Load File", "파일추가(&L)"};
inline constexpr UiText kTextLoadFolder{"Load F&older", "폴더추가(&O)"};
inline constexpr UiText kTextDeleteFile{"&Delete File", "선택제거(&D)"};
inline constexpr UiText kTextDeleteAll{"Delete &All", "전체제거(&A)"};
inline constexpr UiText kTextExifInfo{"&Exif Info", "Exif 정보(&E)"};
inline constexpr UiText kTextPreview{"&Preview", "미리보기(&P)"};
inline constexpr UiText kTextConvert{"&Convert", "변환실행(&C)"};
inline constexpr UiText kTextInitOptions{"&Init options", "옵션초기화(&I)"};
inline constexpr UiText kTextExit{"E&xit", "종료(&X)"};
// The trailing ellipsis marks a command that opens a further window rather than acting at once.
inline constexpr UiText kTextAboutMenu{"&About kelvaMIRON...", "kelvaMIRON 정보(&A)..."};
// The file list's menu.
inline constexpr UiText kMenuDeleteFile{"Delete File", "선택파일 제거"};
// The file list's menu entries carry no & and so no mnemonics, unlike the matching buttons.
inline constexpr UiText kMenuDeleteAll{"Delete All", "전체파일 제거"};
inline constexpr UiText kMenuExifInfo{"Exif Info", "Exif 정보"};

inline constexpr UiText kTextSelectForExif{"Please select file to retrieving Exif information.",
                                           "Exif 정보 보기를 실행할 파일을 선택해 주세요."};
// Only the Korean question has a second line, after the newline, saying that PRESET settings are
// not reset.
inline constexpr UiText kTextInitQuestion{"Do you want to initialize options?",
                                          "설정값을 초기화하시겠습니까?\n(PRESET 설정은 초기화되지 않습니다.)"};
inline constexpr UiText kTextAddingFolder{"Adding Folder", "폴더 추가"};
// These label the parts of a file-open dialog (caption, folder, name, type and confirm button) in
// the UI language.
inline constexpr UiText kTextOpenCaption{"Open", "열기"};
inline constexpr UiText kTextLookIn{"Look in:", "찾는 위치:"};
inline constexpr UiText kTextFileNameLabel{"File name:", "파일 이름:"};
inline constexpr UiText kTextFileTypeLabel{"Files of type:", "파일 형식:"};
inline constexpr UiText kTextOpenButton{"&Open", "열기(&O)"};

// Korean UI only: the main window's tooltips.
inline constexpr const char* kToolTipLoadFile = "파일(들)을 선택해서 리스트에 추가합니다";
// Plain strings rather than UiText pairs, because these tooltips have no English text.
inline constexpr const char* kToolTipLoadFolder = "같은 폴더에 있는 모든 이미지 파일들을 리스트에 추가합니다";
inline constexpr const char* kToolTipDeleteFile = "현재 선택되어 있는 파일(들)을 리스트에서 제외시킵니다";
inline constexpr const char* kToolTipDeleteAll = "리스트를 초기화시킵니다";
inline constexpr const char* kToolTipExif = "이미지 파일의 Exif정보를 봅니다";
inline constexpr const char* kToolTipPreview = "이미지가 변환될 모양을 미리보면서 조정합니다";
// Describes the Convert button, which converts and saves every file in the list, not just the
// selected one.
inline constexpr const char* kToolTipConvert = "리스트에 있는 모든 파일(들)을 변환하여 저장합니다";
inline constexpr const char* kToolTipInit = "모든 설정값을 초기화합니다";
inline constexpr const char* kToolTipExit = "프로그램을 종료합니다";

}  // namespace km::ui
