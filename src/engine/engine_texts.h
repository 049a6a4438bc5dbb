// The engine's user-visible texts in English and Korean, UTF-8. Drop-list items are
// tables indexed like the option they show; the printf formats keep their conversions.
#pragma once
#include <array>

#include "platform/ui_language.h"

namespace km::engine {

using platform::UiText;

inline constexpr UiText kTextProgramName{"kelvaMIRON", "kelvaMIRON"};

// namingScheme 0..20
inline constexpr std::array<UiText, 21> kNamingSchemeNames{{
    {"Number (4-digit)", "번호 (4자리)"},
    {"Number (3-digit)", "번호 (3자리)"},
    {"Number (2-digit)", "번호 (2자리)"},
    {"TodayDate-Number4digit", "오늘날짜-번호4자리"},
    {"TodayDate-Number3digit", "오늘날짜-번호3자리"},
    {"TodayDate-Number2digit", "오늘날짜-번호2자리"},
    {"TodayDate-SFN", "오늘날짜-원본파일명"},
    {"Source file name(SFN)", "원본파일명"},
    {"SFN-Number4digit", "원본파일명-번호4자리"},
    {"SFN-Number3digit", "원본파일명-번호3자리"},
    {"SFN-Number2digit", "원본파일명-번호2자리"},
    {"SFN-ShootDate", "원본파일명-촬영날짜"},
    {"SFN-ShootDateTime", "원본파일명-촬영일시"},
    {"ShootDate-Number4digit", "촬영날짜-번호4자리"},
    {"ShootDate-Number3digit", "촬영날짜-번호3자리"},
    {"ShootDate-Number2digit", "촬영날짜-번호2자리"},
    {"ShootDate-SFN", "촬영날짜-원본파일명"},
    {"ShootDateTime-Num4digit", "촬영일시-번호4자리"},
    {"ShootDateTime-Num3digit", "촬영일시-번호3자리"},
    {"ShootDateTime-Num2digit", "촬영일시-번호2자리"},
    {"ShootDateTime-SFN", "촬영일시-원본파일명"},
}};

// cropRatio 0..14
inline constexpr std::array<UiText, 15> kCropRatioNames{{
    {"3 x 4 (D-Size)", "3 x 4 (D-Size)"},
    {"3 x 5", "3 x 5"},
    {"3.5 x 5", "3.5 x 5"},
    {"4 x 6", "4 x 6"},
    {"5 x 7", "5 x 7"},
    {"8 x 10", "8 x 10"},
    {"10 x 14", "10 x 14"},
    {"10 x 15", "10 x 15"},
    {"11 x 14", "11 x 14"},
    {"12 x 17", "12 x 17"},
    {"9 x 16", "9 x 16"},
    {"10 x 16", "10 x 16"},
    {"1 x 2", "1 x 2"},
    {"Regular square", "정사각형"},
    {"Ratio of source picture", "원본사진비율"},
}};

// cropArea 0..4
inline constexpr std::array<UiText, 5> kCropAreaNames{{
    {"Crop both side", "양쪽 Crop"},
    {"Crop left/up side", "왼쪽/위쪽 Crop"},
    {"Crop right/down side", "오른쪽/아래쪽 Crop"},
    {"Crop left/down side", "왼쪽/아래쪽 Crop"},
    {"Crop right/up side", "오른쪽/위쪽 Crop"},
}};

/// A rotation drop-list item: the stored `rotation` code and its text.
struct RotationItem {
    int code;
    UiText text;
};
// In drop-list order; a stored code not listed shows as the first item.
inline constexpr std::array<RotationItem, 5> kRotationItems{{
    {90, {"Clockwise 90 degree", "시계방향 90도 회전"}},
    {180, {"Clockwise 180 degree", "시계방향 180도 회전"}},
    {270, {"CCW 90 degree", "반시계방향 90도 회전"}},
    {1, {"Mirror", "좌우 Mirror"}},
    {2, {"Flip", "상하 Flip"}},
}};

// resizeAlgorithm 0..3
inline constexpr std::array<UiText, 4> kResizeAlgorithmNames{{
    {"Nearest Neighbor", "Nearest Neighbor"},
    {"Bilinear", "Bilinear"},
    {"Bicubic (Recommended)", "Bicubic Automatic (권장)"},
    {"Bicubic Smoother", "Bicubic Smoother"},
}};

// resizeAxis and verticalResizeAxis 0..1
inline constexpr std::array<UiText, 2> kResizeAxisNames{{
    {"Long axis", "긴축"},
    {"Short axis", "짧은축"},
}};

// fileType 0..5
inline constexpr std::array<UiText, 6> kFileTypeNames{{
    {"JPG", "JPG"},
    {"BMP", "BMP"},
    {"PNG", "PNG"},
    {"TIFF", "TIFF"},
    {"WEBP", "WEBP"},
    {"AVIF", "AVIF"},
}};

// removeLocation: the output page's check box and the field's meaning
inline constexpr UiText kTextRemoveLocation{"Remove location and serial numbers", "위치 정보와 일련번호 제거"};

// dpiChoice 0; the other choices show their number of dots per inch.
inline constexpr UiText kTextKeepSourceDpi{"Keep source dpi", "원본DPI 유지"};

// dpiChoice 0..4
inline constexpr std::array<UiText, 5> kDpiChoiceNames{{
    kTextKeepSourceDpi, {"72", "72"}, {"180", "180"}, {"240", "240"}, {"300", "300"},
}};

// markPosition 0..8, the signature page's position lists
inline constexpr std::array<UiText, 9> kMarkPositionTexts{{
    {"Top Left", "상단 왼쪽"},
    {"Top Center", "상단 가운데"},
    {"Top Right", "상단 오른쪽"},
    {"Middle Left", "중앙 왼쪽"},
    {"Middle Center", "중앙 가운데"},
    {"Middle Right", "중앙 오른쪽"},
    {"Bottom Left", "하단 왼쪽"},
    {"Bottom Center", "하단 가운데"},
    {"Bottom Right", "하단 오른쪽"},
}};

// markTextClass 0..4
inline constexpr std::array<UiText, 5> kMarkTextClassNames{{
    {"Custom", "사용자 정의"},
    {"[E1]", "[E1]"},
    {"[E2]", "[E2]"},
    {"[E2] ([E3], [E4])", "[E2] ([E3], [E4])"},
    {"[E2] ([E3], [E4], [E5])", "[E2] ([E3], [E4], [E5])"},
}};

// The text mark's drawing list; markKind is the item index + 1.
inline constexpr std::array<UiText, 2> kTextMarkKindNames{{
    {"Anti-alasing", "Anti-alasing"},
    {"None", "None"},
}};

// Convert command
inline constexpr UiText kTextAddFilesForConverting{"Please add files for converting.",
                                                   "변환할 파일을 추가해 주세요."};
inline constexpr UiText kTextResolutionTooSmall{
    "The resolution of destination file must be above 10 pixels.",
    "변환할 그림 파일의 크기는 10pixel 이상이어야 입니다."};

// Progress window; the counter takes index + 1, count and percent.
inline constexpr UiText kTextProgressCaption{"Progress", "진행 상태"};
inline constexpr UiText kTextConvertingFiles{"Converting Files", "파일 변환중"};
inline constexpr UiText kTextPreparingPreview{"Preparing Preview", "미리보기 준비중"};
inline constexpr UiText kTextProgressCounterFormat{"[%d / %d] (%d%%) in progress..",
                                                   "[%d / %d] (%d%%) 진행중.."};
inline constexpr UiText kTextCancelButton{"&Cancel", "취소 (&C)"};

// Main window caption during and after a run; both take the version as a float.
inline constexpr UiText kTextRunCaptionFormat{"[%d%%] - kelvaMIRON v%1.1f",
                                              "[%d%%] - kelvaMIRON v%1.1f"};
inline constexpr UiText kTextCaptionFormat{"kelvaMIRON v%1.1f", "kelvaMIRON v%1.1f"};

// Duplicate dialog; the question takes the result's name and extension.
inline constexpr UiText kTextDuplicateCaption{"Found duplicate file", "파일 바꾸기 확인"};
inline constexpr UiText kTextDuplicateQuestionFormat{"Already there is %s%s file on this folder.",
                                                     "이 폴더에 이미 %s%s 파일이 있습니다."};
inline constexpr UiText kTextReplaceExistingFile{"Would you like to replace the existing file?",
                                                 "새 파일로 덮어 쓰시겠습니까?"};
inline constexpr UiText kTextYesButton{"&Yes", "예 (&Y)"};
inline constexpr UiText kTextNoButton{"&No", "아니오 (&N)"};
inline constexpr UiText kTextNextNumberButton{"Ne&xt Number", "다음번호 (&B)"};
inline constexpr UiText kTextApplyAllCheck{"&Apply all", "모든 파일에 대해 동일하게 적용 (&A)"};

// Finished dialog (caption kTextProgramName)
inline constexpr UiText kTextConversionFinished{"Conversion was finished successfully.",
                                                "변환이 성공적으로 끝났습니다."};
inline constexpr UiText kTextOkButton{"&OK", "확인"};

}  // namespace km::engine
