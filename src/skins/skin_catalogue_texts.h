// The skin catalogue's user-visible texts in English and Korean, UTF-8: the "No Frame" entry,
// the hiding questions and the loader and properties windows that drive the catalogue.
#pragma once
#include "platform/ui_language.h"

namespace km::skins {

using platform::UiText;

inline constexpr UiText kTextNoFrame{"No Frame", "테두리 없음"};

inline constexpr UiText kTextCantDeleteFrame{"Can't delete the selected frame.",
                                             "현재 선택된 액자 스킨은 삭제할 수 없습니다."};
inline constexpr UiText kTextAskHideFrame{
    "Do you want to delete the selected frame?\n"
    "(Extension of the selected frame-file will be changed(ini->in_).)",
    "선택된 액자 스킨의 확장자를 바꾸어(ini->in_) 리스트에서 삭제합니다.\n실행하시겠습니까?"};

// Loader window: caption, text above the progress bar (0..100), cancel button.
inline constexpr UiText kTextLoaderCaption{"kelvaMIRON", "kelvaMIRON 액자 Skin 목록 정리"};
inline constexpr UiText kTextLoaderMessage{
    "Updating Frame skin list.\nPlease wait a moment.",
    "액자 Skin의 목록을 정리하는 중입니다.\n잠시만 기다려 주세요."};
inline constexpr UiText kTextLoaderCancel{"&Cancel", "취소"};

// Frame properties window.
inline constexpr UiText kTextPropertiesCaption{"Frame Properties", "액자 등록정보"};
inline constexpr UiText kTextPropertiesClose{"Close", "닫기"};
inline constexpr UiText kTextHideFromList{"Hide from the frame list", "액자 리스트에서 감추기"};
inline constexpr UiText kTextFrameTitle{"Frame Title : ", "액자 이름 : "};
inline constexpr UiText kTextFrameKind{"Type : ", "형       식 : "};
inline constexpr UiText kTextTwoWayFrame{"Exclusive Dir", "가로세로 전용"};
inline constexpr UiText kTextOneWayFrame{"Common Dir", "가로세로 공용"};
inline constexpr UiText kTextTransparentFrame{"\r\nTransparent Frame : ", "\r\n투명 액자 : "};
inline constexpr UiText kTextIncludedFiles{"\r\nIncluded Files : ", "\r\n구성 파일 : "};

}  // namespace km::skins
