// The placeholders a text mark's own text may hold ("[E1]" the shooting date, ...), in the
// order the signature page's help lists them. One table: the mark text expander matches
// its tokens and every help text (the help window, `kelvamiron-cli placeholders`) prints it.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_language.h"

namespace km::metadata {

/// What a placeholder stands for. The date tokens come first and the camera tokens next:
/// the expander tells the groups apart by these ranges.
enum class MarkToken {
    Date, DateSpaced, Time, Time12, Year, Month, MonthShort, MonthName, Day, DayShort,
    Model, Make, ModelUpper, ModelLower, MakeUpper, MakeLower,
    Exposure, ExposureBare, Aperture, ApertureBare, Iso, IsoBare,
    Focal, FocalBare, FocalWhole, FocalWholeBare,
    LensFocal, LensFocalBare, LensName, LensNameBare, LensRange, LensRangeBare,
    FileName, ExposureBias,
    LineFeed,  // "\n", matched in small letters only
    Note,      // a help line that is no token
};

struct Placeholder {
    std::string_view text;     // as typed; matched without regard to case; empty for a note
    MarkToken token;
    platform::UiText meaning;  // the help's description
    platform::UiText example;  // shown after "Ex. "; empty when the help gives none
};

// Help order. English and Korean examples differ only where the help texts do.
inline constexpr std::array<Placeholder, 36> kPlaceholders{{
    {"[E1]", MarkToken::Date, {"Shooting Date", "촬영 날짜"}, {"2003-03-01", "2018-03-01"}},
    {"[E1-1]", MarkToken::DateSpaced, {"Shooting Date", "촬영 날짜"}, {"2003 03 01", "2018 03 01"}},
    {"[E1-2]", MarkToken::Time, {"Shooting Time", "촬영 시간"}, {"22:12:30", "22:12:30"}},
    {"[E1-3]", MarkToken::Time12, {"Shooting Time", "촬영 시간"}, {"10:12:30 P.M.", "10:12:30 P.M."}},
    {"[E1-4]", MarkToken::Year, {"Shooting Date[Year]", "촬영 날짜[년]"}, {"2018", "2018"}},
    {"[E1-5]", MarkToken::Month, {"Shooting Date[Month]", "촬영 날짜[월]"}, {"03", "03"}},
    {"[E1-5S]", MarkToken::MonthShort, {"Shooting Date[Month]", "촬영 날짜[월]"}, {"3", "3"}},
    {"[E1-5E]", MarkToken::MonthName, {"Shooting Date[Month]", "촬영 날짜[월]"}, {"Mar", "Mar"}},
    {"[E1-6]", MarkToken::Day, {"Shooting Date[Day]", "촬영 날짜[일]"}, {"01", "01"}},
    {"[E1-6S]", MarkToken::DayShort, {"Shooting Date[Day]", "촬영 날짜[일]"}, {"1", "1"}},
    {"[E2]", MarkToken::Model, {"Camera Model", "카메라 모델명"}, {}},
    {"[E2C]", MarkToken::ModelUpper, {"Camera Model (Capital)", "카메라 모델명 (대문자변환)"}, {}},
    {"[E2S]", MarkToken::ModelLower, {"Camera Model (Small letter)", "카메라 모델명 (소문자변환)"}, {}},
    {"[E2-1]", MarkToken::Make, {"Camera Maker", "카메라 제조사"}, {}},
    {"[E2-1C]", MarkToken::MakeUpper, {"Camera Maker (Capital)", "카메라 제조사 (대문자변환)"}, {}},
    {"[E2-1S]", MarkToken::MakeLower, {"Camera Maker (Small letter)", "카메라 제조사 (소문자변환)"}, {}},
    {"[E3]", MarkToken::Exposure, {"Exposure Time", "셔터속도"}, {"1/60s", "1/60s"}},
    {"[E3-1]", MarkToken::ExposureBare, {"Exposure Time", "셔터속도"}, {"1/60", "1/60"}},
    {"[E4]", MarkToken::Aperture, {"Aperture", "조리개 값"}, {"F2.0", "F2.0"}},
    {"[E4-1]", MarkToken::ApertureBare, {"Aperture", "조리개 값"}, {"2.0", "2.0"}},
    {"[E5]", MarkToken::Iso, {"ISO equiv.", "ISO 값"}, {"ISO 100", "ISO 100"}},
    {"[E5-1]", MarkToken::IsoBare, {"ISO equiv.", "ISO 값"}, {"100", "100"}},
    {"[E6]", MarkToken::Focal, {"Focal Length", "초점거리"}, {"50.0mm", "50.0mm"}},
    {"[E6-1]", MarkToken::FocalBare, {"Focal Length", "초점거리"}, {"50.0", "50.0"}},
    {"[E6-2]", MarkToken::FocalWhole, {"Focal Length", "초점거리"}, {"50mm", "50mm"}},
    {"[E6-3]", MarkToken::FocalWholeBare, {"Focal Length", "초점거리"}, {"50", "50"}},
    {"", MarkToken::Note,
     {"cf) Flocal Length*ConvertingRate", "(참고) 초점거리에 환산배율 곱하는 방법 : [E6]*3.92"},
     {"[E6]*3.92", ""}},
    {"[E7]", MarkToken::LensFocal, {"Lens-Focal length only", "사용렌즈-초점거리만"}, {"24-70mm", "24-70mm"}},
    {"[E7-1]", MarkToken::LensFocalBare, {"Lens-Focal length only", "사용렌즈-초점거리만"}, {"24-70", "24-70"}},
    {"[E7-2]", MarkToken::LensName, {"Lens-Full name", "사용렌즈-렌즈이름"},
     {"EF24-70mm f/2.8 USM", "EF24-70mm f/2.8 USM"}},
    {"[E7-3]", MarkToken::LensNameBare, {"Lens-Full name", "사용렌즈-렌즈이름"},
     {"EF24-70 f/2.8 USM", "EF24-70 f/2.8 USM"}},
    {"[E7-4]", MarkToken::LensRange, {"Lens-Aperture included", "사용렌즈-조리개포함"},
     {"24-70mm f/2.8", "24-70mm f/2.8"}},
    {"[E7-5]", MarkToken::LensRangeBare, {"Lens-Aperture included", "사용렌즈-조리개포함"},
     {"24-70 f/2.8", "24-70 f/2.8"}},
    {"[E8]", MarkToken::FileName, {"Name of original file", "원본파일이름"}, {}},
    {"[E9]", MarkToken::ExposureBias, {"Exposure bias", "노출보정값"}, {"0.3", "0.3"}},
    {"\\n", MarkToken::LineFeed, {"Line feed", "줄바꾸기"}, {}},
}};

/// One help line per table entry: six spaces, the placeholder padded to the widest one,
/// ": ", the meaning and "(Ex. example)" ("(예. …)" in Korean), the examples lined up in
/// one column; a note line has blanks where the placeholder and ": " would be. UTF-8.
std::vector<std::string> PlaceholderHelpLines(platform::UiLanguage language);

/// Columns a UTF-8 text takes on a terminal: Hangul and other wide characters count two.
std::size_t DisplayWidth(std::string_view utf8);

}  // namespace km::metadata
