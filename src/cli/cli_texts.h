// The command line's own words, in English and Korean like every text of the program.
#pragma once
#include "platform/ui_language.h"

namespace km::cli {

using platform::UiText;

inline constexpr UiText kTextUsage{
    "usage: kelvamiron-cli convert [--defaults | --preset N | --settings FILE.reg] [--set FIELD=VALUE]...\n"
    "                              [--on-exists ask|overwrite|skip|next] [--recursive] PATH...\n"
    "Converts every photo named (a folder adds its .jpg .jpeg .jpe .tif .tiff .bmp .gif .png .emf\n"
    "files) with the stored options (slot 0; --preset N: slot N; --defaults: the factory options with\n"
    "the current folder as outputPath; --settings: an exported file), changed by --set.\n"
    "--list-fields shows the FIELD names.\n"
    "Exit status: 0 finished, 1 a file could not be read or written, 2 usage error, 130 cancelled.\n",
    "사용법: kelvamiron-cli convert [--defaults | --preset N | --settings 파일.reg] [--set 필드=값]...\n"
    "                              [--on-exists ask|overwrite|skip|next] [--recursive] 경로...\n"
    "지정한 사진을 모두 변환합니다 (폴더는 .jpg .jpeg .jpe .tif .tiff .bmp .gif .png .emf 파일을 추가).\n"
    "저장된 옵션(0번 슬롯; --preset N: N번 슬롯; --defaults: 기본 옵션과 현재 폴더; --settings: 내보낸 파일)에\n"
    "--set 으로 바꾼 값을 씁니다. --list-fields 로 필드 이름을 볼 수 있습니다.\n"
    "종료 상태: 0 완료, 1 읽거나 쓸 수 없는 파일 있음, 2 사용법 오류, 130 취소.\n"};
inline constexpr UiText kTextInfoUsage{
    "usage: kelvamiron-cli info [--json] FILE...\n"
    "Prints each photo's shooting data as the Exif window lists it; --json prints one JSON\n"
    "object per file with every field of the photo information record.\n",
    "사용법: kelvamiron-cli info [--json] 파일...\n"
    "사진마다 Exif 창과 같은 촬영 정보를 출력합니다. --json 은 파일마다 사진 정보 레코드의\n"
    "모든 필드를 담은 JSON 객체 하나를 출력합니다.\n"};
inline constexpr UiText kTextNoExifRead{"'%s' cannot be read as a JPEG photo",
                                        "'%s' 파일을 JPEG 사진으로 읽을 수 없습니다"};
inline constexpr UiText kTextSkinsUsage{
    "usage: kelvamiron-cli skins list | rebuild | hide NAME\n"
    "Lists the frame skins of the skin folder, rebuilds their catalogue and thumbnails, or hides\n"
    "one (its definition file is renamed to .in_).\n",
    "사용법: kelvamiron-cli skins list | rebuild | hide 이름\n"
    "스킨 폴더의 액자 스킨을 보여 주거나, 목록과 미리보기를 다시 만들거나, 스킨 하나를 숨깁니다\n"
    "(정의 파일 이름이 .in_ 으로 바뀝니다).\n"};
inline constexpr UiText kTextNoSuchSkin{"no usable skin named '%s'", "'%s' 라는 사용할 수 있는 스킨이 없습니다"};
inline constexpr UiText kTextCannotHideSkin{"the skin '%s' could not be hidden", "'%s' 스킨을 숨길 수 없습니다"};
inline constexpr UiText kTextSkinHidden{"hidden: %s", "숨김: %s"};
inline constexpr UiText kTextRebuildingSkins{"building the skin catalogue...", "스킨 목록을 만드는 중..."};
inline constexpr UiText kTextCatalogueNotWritten{"the skin catalogue could not be written",
                                                 "스킨 목록 파일을 쓸 수 없습니다"};
inline constexpr UiText kTextSkinsFound{"%d skins", "스킨 %d개"};
inline constexpr UiText kTextSettingsUsage{
    "usage: kelvamiron-cli settings show [--preset N] | set FIELD=VALUE... | save-preset N [--title T]\n"
    "                               | load-preset N | export FILE | import FILE | reset\n"
    "The stored options (slot 0, which convert starts from) and the preset slots 1-30.\n",
    "사용법: kelvamiron-cli settings show [--preset N] | set 필드=값... | save-preset N [--title 제목]\n"
    "                               | load-preset N | export 파일 | import 파일 | reset\n"
    "저장된 옵션(convert 가 쓰는 0번 슬롯)과 프리셋 슬롯 1-30 을 다룹니다.\n"};
inline constexpr UiText kTextCannotRead{"cannot read '%s': skipped", "'%s' 파일을 읽을 수 없어 건너뜁니다"};
inline constexpr UiText kTextSameAsSource{"'%s': the result would replace the source: skipped",
                                          "'%s': 결과 파일이 원본과 같아 건너뜁니다"};
inline constexpr UiText kTextCannotWrite{"'%s': the result could not be written",
                                         "'%s': 결과 파일을 쓸 수 없습니다"};
inline constexpr UiText kTextSummary{"converted %d, kept %d, skipped as unreadable %d, failed %d",
                                     "변환 %d, 유지 %d, 읽을 수 없어 건너뜀 %d, 실패 %d"};
inline constexpr UiText kTextResultsIn{"results in %s", "결과 폴더: %s"};
inline constexpr UiText kTextCancelled{"cancelled", "취소되었습니다"};
inline constexpr UiText kTextNextNeedsNumber{
    "--on-exists next needs renameFiles=1 and a namingScheme with a number",
    "--on-exists next 는 renameFiles=1 과 번호가 들어가는 namingScheme 이 필요합니다"};
inline constexpr UiText kTextDuplicateChoices{
    "[y] Yes  [n] No  %s[c] Cancel   (Y, N%s: the same for all files) ",
    "[y] 예  [n] 아니오  %s[c] 취소   (Y, N%s: 모든 파일에 대해 동일하게 적용) "};
inline constexpr UiText kTextNextChoice{"[x] Next Number  ", "[x] 다음번호  "};

}  // namespace km::cli
