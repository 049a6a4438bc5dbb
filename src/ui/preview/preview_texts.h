// Every text the preview window and its quick pages show, English and Korean.
#pragma once
#include "platform/ui_language.h"

namespace km::ui {

using platform::UiText;

// Printf-style title with two ints and then three strings; the Korean text keeps the same
// placeholders in the same order, so one argument list fills either language. For example, picture
// 3 of 12 fills "[3/12]".
inline constexpr UiText kTextPreviewTitleFormat{"Preview [%d/%d] %s%s%s", "미리보기 [%d/%d] %s%s%s"};
// Each button has its own Alt key in either language.
inline constexpr UiText kTextPreviewClose{"&Close", "닫기(&C)"};
// The ampersand marks the Alt letter: "v" in English, and a trailing "(&V)" in Korean.
inline constexpr UiText kTextPreviewConvert{"Con&vert", "파일변환(&V)"};
// Korean adds "(&A)" after the words so the Alt letter stays the same as in English.
inline constexpr UiText kTextPreviewSaveAs{"Save &As", "새이름 저장(&A)"};
// The zoom button names what a click does: one picture pixel on one screen pixel, or the whole picture.
inline constexpr UiText kTextZoomActual{"&100 %", "&100 %"};
// The Korean fit text keeps the same Alt letter, F, through its "(&F)" suffix.
inline constexpr UiText kTextZoomFit{"&Fit", "화면 맞춤(&F)"};
// One tooltip serves both zoom texts, since the button shows only one of them at a time.
inline constexpr UiText kToolTipZoom{"Picture at 100 % or fitted to the window (Ctrl+wheel zooms)",
                                     "그림을 100 % 또는 창에 맞게 보기 (Ctrl+휠: 확대/축소)"};
// Captions for Exif entries: the item's name and its information.
inline constexpr UiText kTextExifItem{"Item", "항목"};
inline constexpr UiText kTextExifInformation{"Information", "정보"};
// The tooltip names the Output tab, whose file-name settings the Convert button uses instead of
// asking for a name.
inline constexpr UiText kToolTipPreviewConvert{"Save this image with the file-name that is defined at the Output tab",
                                               "현재 이미지를 Output탭에서 설정된 파일 이름으로 자동 저장합니다"};
inline constexpr UiText kToolTipPreviewSaveAs{"Save this image with new file-name",
                                              "현재 이미지를 새로운 파일 이름으로 저장합니다"};

// Message used when there are no files in the file list.
inline constexpr UiText kTextInsertFilesFirst{"Please insert files to the file list.",
                                              "먼저 파일리스트에 파일을 추가해 주세요."};
// Generic message for a picture that cannot be read.
inline constexpr UiText kTextWrongImageFile{"Wrong image file!!", "잘못된 그림파일입니다."};
// Shown when a frame choice is skipped. The English text is the same as the plain image error, but
// the Korean text also names an unsupported frame format.
inline constexpr UiText kTextWrongFrameFile{"Wrong image file!!",
                                            "잘못된 그림파일이거나 지원할 수 없는 액자 형식입니다."};
// The %s gets a path, followed by a line break before the question.
inline constexpr UiText kTextOverwritePathQuestion{"%s\nThat file already exist. Do you want to overwrite it?",
                                                   "%s\n파일이 이미 존재합니다. 덮어쓰시겠습니까?"};
// The same question without a path, for when the name is already shown elsewhere.
inline constexpr UiText kTextOverwriteQuestion{"That file already exist. Do you want to overwrite it?",
                                               "파일이 이미 존재합니다. 새 파일로 바꾸시겠습니까?"};
// The filter texts are the same in both languages because the bracketed patterns must stay
// literal.
inline constexpr UiText kTextSaveFilters[] = {
    {"JPG Files (*.jpg)", "JPG Files (*.jpg)"},
    {"BMP Files (*.bmp)", "BMP Files (*.bmp)"},
    {"PNG Files (*.png)", "PNG Files (*.png)"},
    {"TIFF Files (*.tiff)", "TIFF Files (*.tiff)"},
    {"WEBP Files (*.webp)", "WEBP Files (*.webp)"},
    {"AVIF Files (*.avif)", "AVIF Files (*.avif)"},
};

// Quick pages.
inline constexpr UiText kTextQuickFrameTitle{"Frame/Effect", "Frame/Effect"};
// Each quick page's Title() returns one of these tab titles, which stay English in Korean too.
inline constexpr UiText kTextQuickColorTitle{"Color/Rotate", "Color/Rotate"};
inline constexpr UiText kTextQuickTextTitle{"Text", "Text"};
inline constexpr UiText kTextQuickOptionTitle{"Option", "Option"};
// Unlike its page title, the frame label is translated.
inline constexpr UiText kTextQuickFrame{"Frame", "액자"};
inline constexpr UiText kTextQuickSharpen{"Sharpen", "Sharpen"};
inline constexpr UiText kTextQuickLevel{"Level :", "Level :"};
inline constexpr UiText kTextQuickAutoLevel{"Auto Level", "Auto Level"};
inline constexpr UiText kTextQuickAutoContrast{"Auto Contrast", "Auto Contrast"};
inline constexpr UiText kTextQuickGrayscale{"Grayscale", "Grayscale"};
inline constexpr UiText kTextQuickBrightness{"Brightness", "Brightness"};
inline constexpr UiText kTextQuickContrast{"Contrast", "Contrast"};
inline constexpr UiText kTextQuickRotate{"Rotate", "Rotate"};
// Tooltips and accessible names for the picture-only rotate buttons.
inline constexpr UiText kToolTipTurnClockwise{"Turn 90° clockwise", "시계 방향으로 90° 회전"};
inline constexpr UiText kToolTipTurnCounterClockwise{"Turn 90° counter-clockwise", "시계 반대 방향으로 90° 회전"};
inline constexpr UiText kToolTipTurnHalf{"Turn 180°", "180° 회전"};
// The %d is filled with 1 to 4, one for each entry of the text-mark list.
inline constexpr UiText kTextQuickTextItem{"Text %d", "Text %d"};
inline constexpr UiText kTextQuickType{"Type", "종류"};
inline constexpr UiText kTextQuickApply{"Apply", "적용"};
inline constexpr UiText kTextQuickUseText{"Use Text", "Text 사용"};
// Replaces the plain "Use Text" caption once the page is filled, with the tab's number (tab + 1).
inline constexpr UiText kTextQuickUseTextFormat{"Use Text %d", "Text %d 사용"};
inline constexpr UiText kTextQuickFont{"Font", "글꼴"};
inline constexpr UiText kTextQuickColor{"Color", "색상"};
inline constexpr UiText kTextQuickShadow{"Shadow", "그림자"};
// The Korean caption spells the rule out: only pictures larger than the screen are shrunk.
inline constexpr UiText kTextQuickFit{"Fit on Screen", "이미지가 화면보다 큰 경우 화면에 맞게 줄여서 봄"};
inline constexpr UiText kTextQuickViewExif{"View Exif Info", "이미지 Exif 정보 보기"};
// Turns on the mode in which marks can be moved and resized on the preview.
inline constexpr UiText kTextQuickEditMarks{"Enable editing position and size of signature",
                                            "Text와 Image의 위치/크기 수정 가능한 모드"};
// Caption for the switch that turns the preview's own background colour on or off.
inline constexpr UiText kTextQuickBackground{"Background Color", "배경색상"};

}  // namespace km::ui
