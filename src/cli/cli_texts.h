// The command line's own words, in English and Korean like every text of the program.
#pragma once
#include "platform/ui_language.h"

namespace km::cli {

using platform::UiText;

// Each UiText here holds two strings, English first and Korean second. Both carry the same lines
// in the same order, so any change to a command, example or environment variable belongs in both.
inline constexpr UiText kTextMainUsage{
    "usage: kelvamiron-cli COMMAND [ARGUMENTS]\n"
    "kelvaMIRON converts photos in batches (resize, crop, effects, frames, marks, renaming) with\n"
    "the options it stores: the same store and presets the program's windows use.\n"
    "\n"
    "Commands:\n"
    "  convert       convert photos and folders with the stored options, changed by --set\n"
    "  settings      show and change the stored options and presets; export and import them\n"
    "  info          print a photo's shooting data\n"
    "  skins         list, rebuild or hide the frame skins\n"
    "  placeholders  list the placeholders a text mark may hold ([E1] the shooting date, ...)\n"
    "  html          write the HTML page of a run split into shards\n"
    "\n"
    "  kelvamiron-cli COMMAND --help   explains one command\n"
    "  kelvamiron-cli --version        prints the version\n"
    "\n"
    "Examples:\n"
    "  kelvamiron-cli convert --set resizeLength=1024 ~/Pictures/trip\n"
    "  kelvamiron-cli convert --list-fields\n"
    "\n"
    "Environment: KELVAMIRON_LANG=ko|en chooses the language (else LC_ALL, LC_MESSAGES, LANG);\n"
    "KELVAMIRON_REGISTRY names the settings store file; KELVAMIRON_HOME the program folder\n"
    "(where the skins are).\n",
    "사용법: kelvamiron-cli 명령 [인수]\n"
    "kelvaMIRON 은 사진을 한꺼번에 변환합니다 (크기 변경, 자르기, 효과, 액자, 마크, 이름 바꾸기).\n"
    "옵션은 프로그램 창과 같은 저장소와 프리셋에서 가져옵니다.\n"
    "\n"
    "명령:\n"
    "  convert       저장된 옵션(--set 으로 바꾼 값 포함)으로 사진과 폴더를 변환\n"
    "  settings      저장된 옵션과 프리셋을 보고 바꾸기, 내보내기와 가져오기\n"
    "  info          사진의 촬영 정보 출력\n"
    "  skins         액자 스킨 목록, 다시 만들기, 숨기기\n"
    "  placeholders  텍스트 마크에 넣을 수 있는 치환자 목록 ([E1] 촬영 날짜, ...)\n"
    "  html          shard 로 나눈 실행의 HTML 페이지 쓰기\n"
    "\n"
    "  kelvamiron-cli 명령 --help   명령 하나의 설명\n"
    "  kelvamiron-cli --version     버전 출력\n"
    "\n"
    "예:\n"
    "  kelvamiron-cli convert --set resizeLength=1024 ~/Pictures/trip\n"
    "  kelvamiron-cli convert --list-fields\n"
    "\n"
    "환경 변수: KELVAMIRON_LANG=ko|en 으로 언어 선택 (없으면 LC_ALL, LC_MESSAGES, LANG);\n"
    "KELVAMIRON_REGISTRY 는 설정 저장소 파일, KELVAMIRON_HOME 은 프로그램 폴더(스킨이 있는 곳).\n"};
// The folder rule names 14 extensions; keep the Korean list identical. In the --shard line, the
// numbering means that 2/3 over a list of 7 files takes positions 2 and 5, because 8 is past the
// end. Exit status 130 follows the shell convention of 128 plus the number of SIGINT (2).
inline constexpr UiText kTextUsage{
    "usage: kelvamiron-cli convert [OPTIONS] PATH...\n"
    "Converts every photo named; a folder adds its .jpg .jpeg .jpe .tif .tiff .bmp .gif .png .emf\n"
    ".heic .heif .hif .avif .webp files. The options start from the stored ones (slot 0, as the\n"
    "program left them); --set changes them for this run only. A stored value outside its range is\n"
    "replaced by its default, and the replacement is named.\n"
    "\n"
    "Options:\n"
    "  --set FIELD=VALUE    change one option for this run; repeat as needed\n"
    "  --list-fields        list every FIELD with its range, default and meaning, and stop\n"
    "  --defaults           start from the factory options, with the current folder as outputPath\n"
    "  --preset N           start from preset slot N (1-30)\n"
    "  --settings FILE.reg  start from an exported configuration file (with --preset N: its slot N)\n"
    "  --on-exists MODE     when a result exists: ask (the default on a terminal), skip (the default\n"
    "                       otherwise), overwrite, or next (the next free number; needs renameFiles=1\n"
    "                       and a namingScheme with a number)\n"
    "  -r, --recursive      also convert the photos in sub-folders\n"
    "  --jobs N             convert N files at once (default: one per processor core); the results\n"
    "                       are those of converting one file after the other\n"
    "  --shard K/N          convert only the files at the positions K, K+N, K+2N, ... of the list\n"
    "                       sorted by path, numbered as in the whole list: N runs (on N machines)\n"
    "                       into one folder make the files of one run; no HTML page (see html)\n"
    "  -n, --dry-run        print each file's result and what would happen; write nothing at all\n"
    "                       (no folder, settings store, skin catalogue or thumbnail)\n"
    "  --json               print one JSON object per file (index, count, run, source, result,\n"
    "                       status, milliseconds, message; sourceBytes and resultBytes, base64,\n"
    "                       beside a name that is not UTF-8); the closing words go to the error output\n"
    "  -h, --help           show this text\n"
    "  --                   every argument after it is a PATH\n"
    "\n"
    "Examples:\n"
    "  kelvamiron-cli convert --set resizeLength=1024 --set jpegQuality=90 ~/Pictures/trip\n"
    "  kelvamiron-cli convert --defaults --set renameFiles=1 --set namingScheme=8 *.jpg\n"
    "  kelvamiron-cli convert --set markEnabled.1=1 --set 'marks.1.markSource=[E1]' \\\n"
    "      --set marks.1.markPosition=bottom-right photo.jpg\n"
    "Results go where folderMode says: by default into a folder \"output\" beside the first file.\n"
    "Ctrl-C and SIGTERM cancel: the files in work stop, and every result is whole or absent.\n"
    "Exit status: 0 finished, 1 a file could not be read or written (or the stored options could not\n"
    "be read: --defaults or --settings FILE converts without them), 2 usage error, 130 cancelled.\n",
    "사용법: kelvamiron-cli convert [옵션] 경로...\n"
    "지정한 사진을 모두 변환합니다. 폴더는 그 안의 .jpg .jpeg .jpe .tif .tiff .bmp .gif .png .emf\n"
    ".heic .heif .hif .avif .webp 파일을 추가합니다.\n"
    "옵션은 저장된 값(0번 슬롯, 프로그램이 남긴 그대로)에서 시작하고 --set 은\n"
    "이번 변환에만 값을 바꿉니다. 범위를 벗어난 저장값은 기본값으로 바꾸고 그 사실을 알립니다.\n"
    "\n"
    "옵션:\n"
    "  --set 필드=값        옵션 하나를 이번 변환에만 바꿈; 여러 번 쓸 수 있음\n"
    "  --list-fields        모든 필드의 범위, 기본값, 뜻을 보여 주고 끝냄\n"
    "  --defaults           기본 옵션에서 시작 (outputPath 는 현재 폴더)\n"
    "  --preset N           프리셋 슬롯 N (1-30) 에서 시작\n"
    "  --settings 파일.reg  내보낸 설정 파일에서 시작 (--preset N 과 함께: 그 파일의 N번 슬롯)\n"
    "  --on-exists 방식     결과 파일이 이미 있을 때: ask (터미널에서의 기본값), skip (그 밖의 기본값),\n"
    "                       overwrite, next (다음 빈 번호; renameFiles=1 과 번호가 들어가는\n"
    "                       namingScheme 이 필요)\n"
    "  -r, --recursive      하위 폴더의 사진도 변환\n"
    "  --jobs N             파일 N개를 동시에 변환 (기본: 프로세서 코어 수); 결과는 하나씩\n"
    "                       변환한 것과 같음\n"
    "  --shard K/N          경로 순으로 정렬한 목록의 K, K+N, K+2N, ... 번째 파일만 전체 목록의\n"
    "                       번호로 변환: N개의 실행(N대의 컴퓨터)이 한 폴더에 한 번의 실행과\n"
    "                       같은 파일을 만듦; HTML 페이지는 만들지 않음 (html 참고)\n"
    "  -n, --dry-run        파일마다 결과 경로와 할 일을 출력하고 아무것도 쓰지 않음 (폴더, 설정\n"
    "                       저장소, 스킨 목록, 썸네일도 만들지 않음)\n"
    "  --json               파일마다 JSON 객체 하나를 출력 (index, count, run, source, result,\n"
    "                       status, milliseconds, message; UTF-8 이 아닌 이름 옆에는 base64 로\n"
    "                       sourceBytes, resultBytes); 마지막 요약은 오류 출력으로\n"
    "  -h, --help           이 설명을 보여 줌\n"
    "  --                   그 뒤의 인수는 모두 경로\n"
    "\n"
    "예:\n"
    "  kelvamiron-cli convert --set resizeLength=1024 --set jpegQuality=90 ~/Pictures/trip\n"
    "  kelvamiron-cli convert --defaults --set renameFiles=1 --set namingScheme=8 *.jpg\n"
    "  kelvamiron-cli convert --set markEnabled.1=1 --set 'marks.1.markSource=[E1]' \\\n"
    "      --set marks.1.markPosition=bottom-right photo.jpg\n"
    "결과는 folderMode 가 정한 곳에 저장됩니다: 기본은 첫 파일 옆의 \"output\" 폴더입니다.\n"
    "Ctrl-C 와 SIGTERM 은 취소: 작업 중인 파일은 멈추고, 결과는 온전하거나 없습니다.\n"
    "종료 상태: 0 완료, 1 읽거나 쓸 수 없는 파일 있음 (또는 저장된 옵션을 읽을 수 없음: --defaults\n"
    "또는 --settings 파일 로 저장된 옵션 없이 변환), 2 사용법 오류, 130 취소.\n"};
// The three exit statuses here, 0, 1 and 2, are a subset of convert's, because info neither
// cancels nor writes.
inline constexpr UiText kTextInfoUsage{
    "usage: kelvamiron-cli info [--json] [--] FILE...\n"
    "Prints each photo's shooting data as the Exif window lists it; --json prints one JSON\n"
    "object per file with every field of the photo information record.\n"
    "Exit status: 0 every file read, 1 a file could not be read, 2 usage error.\n",
    "사용법: kelvamiron-cli info [--json] [--] 파일...\n"
    "사진마다 Exif 창과 같은 촬영 정보를 출력합니다. --json 은 파일마다 사진 정보 레코드의\n"
    "모든 필드를 담은 JSON 객체 하나를 출력합니다.\n"
    "종료 상태: 0 모든 파일 읽음, 1 읽을 수 없는 파일 있음, 2 사용법 오류.\n"};
// The line info adds after the rows: whether the Exif block holds a GPS position.
inline constexpr UiText kTextLocationRow{"Location", "위치 정보"};
// Printed as the value of the kTextLocationRow line when the Exif block has something to report;
// kTextLocationAbsent takes its place otherwise.
inline constexpr UiText kTextLocationPresent{"yes", "있음"};
// What was found, listed in brackets after kTextLocationPresent.
inline constexpr UiText kTextLocationGps{"GPS data", "GPS 정보"};
// Like kTextLocationGps, one of the kinds of finding listed in the brackets after
// kTextLocationPresent.
inline constexpr UiText kTextLocationPlaces{"place names", "장소 이름"};
// A third bracketed kind, beside the GPS data and the place names.
inline constexpr UiText kTextLocationSerials{"serial numbers", "일련번호"};
// The value of the kTextLocationRow line when the bracketed list would be empty.
inline constexpr UiText kTextLocationAbsent{"none", "없음"};
// Both languages hold exactly one %s, the file name, so the one argument given to a printf-style
// call fits either string. Adding or reordering a specifier in only one language would break
// formatting for that language.
inline constexpr UiText kTextNoExifRead{"'%s' cannot be read as a JPEG photo",
                                        "'%s' 파일을 JPEG 사진으로 읽을 수 없습니다"};
// The hide command does not delete anything; it renames the definition file to .in_, so the skin
// can come back by renaming it again.
inline constexpr UiText kTextSkinsUsage{
    "usage: kelvamiron-cli skins list | rebuild | hide NAME\n"
    "Lists the frame skins of the skin folder, rebuilds their catalogue and thumbnails, or hides\n"
    "one (its definition file is renamed to .in_).\n",
    "사용법: kelvamiron-cli skins list | rebuild | hide 이름\n"
    "스킨 폴더의 액자 스킨을 보여 주거나, 목록과 미리보기를 다시 만들거나, 스킨 하나를 숨깁니다\n"
    "(정의 파일 이름이 .in_ 으로 바뀝니다).\n"};
// The %s is the NAME argument of skins hide, as typed.
inline constexpr UiText kTextNoSuchSkin{"no usable skin named '%s'", "'%s' 라는 사용할 수 있는 스킨이 없습니다"};
// One %s, the skin's name; it is reported when the rename to .in_ fails.
inline constexpr UiText kTextCannotHideSkin{"the skin '%s' could not be hidden", "'%s' 스킨을 숨길 수 없습니다"};
// One %s, the name of the skin that was hidden.
inline constexpr UiText kTextSkinHidden{"hidden: %s", "숨김: %s"};
// It has no specifier, so it can be printed as it stands before the rebuild begins.
inline constexpr UiText kTextRebuildingSkins{"building the skin catalogue...", "스킨 목록을 만드는 중..."};
// It has no specifier; it names the catalogue, not a file path.
inline constexpr UiText kTextCatalogueNotWritten{"the skin catalogue could not be written",
                                                 "스킨 목록 파일을 쓸 수 없습니다"};
// The %d takes an int count, so it prints as "12 skins" in English and "스킨 12개" in Korean.
inline constexpr UiText kTextSkinsFound{"%d skins", "스킨 %d개"};
// Slot 0 is the current options and the slots 1-30 are presets, the same range that convert
// --preset accepts. The pixel-limit range is 1-100000 megapixels. For jobs, 0 means one per
// processor core, as in convert --jobs.
inline constexpr UiText kTextSettingsUsage{
    "usage: kelvamiron-cli settings COMMAND\n"
    "The stored options: slot 0 (the current options, which convert starts from and the program\n"
    "shows) and the preset slots 1-30.\n"
    "\n"
    "Commands:\n"
    "  show [--preset N]          print every field of slot 0 (or of preset N) as FIELD=VALUE\n"
    "  set FIELD=VALUE...         change fields of slot 0 (convert --list-fields lists them)\n"
    "  save-preset N [--title T]  copy slot 0 into preset N, naming it T\n"
    "  load-preset N              copy preset N into slot 0 (an empty preset gives the defaults)\n"
    "  export FILE                write every slot into a configuration file (.reg is added)\n"
    "  import FILE                read a configuration file into the store\n"
    "  reset                      put the factory options into slot 0\n"
    "  pixel-limit [MEGAPIXELS]   print or store the largest picture any file may make (1-100000;\n"
    "                             KELVAMIRON_PIXEL_LIMIT overrides it for one run)\n"
    "  jobs [N]                   show or store how many files the program's runs convert at once\n"
    "                             (0: one per processor core)\n"
    "A value outside its range, read from the store or a file, is replaced by its default and named.\n",
    "사용법: kelvamiron-cli settings 명령\n"
    "저장된 옵션: 0번 슬롯(현재 옵션; convert 가 쓰고 프로그램이 보여 주는 값)과 프리셋 슬롯 1-30.\n"
    "\n"
    "명령:\n"
    "  show [--preset N]          0번 슬롯(또는 프리셋 N)의 모든 필드를 필드=값 으로 출력\n"
    "  set 필드=값...             0번 슬롯의 필드 변경 (convert --list-fields 에 목록)\n"
    "  save-preset N [--title 제목]  0번 슬롯을 프리셋 N 에 저장하고 제목을 붙임\n"
    "  load-preset N              프리셋 N 을 0번 슬롯으로 불러옴 (빈 프리셋은 기본값)\n"
    "  export 파일                모든 슬롯을 설정 파일로 내보냄 (.reg 가 붙음)\n"
    "  import 파일                설정 파일을 저장소로 가져옴\n"
    "  reset                      0번 슬롯을 기본 옵션으로 되돌림\n"
    "  pixel-limit [메가픽셀]     파일 하나가 만들 수 있는 가장 큰 그림을 출력하거나 저장 (1-100000;\n"
    "                             KELVAMIRON_PIXEL_LIMIT 가 한 번의 실행에서 이 값을 대신함)\n"
    "  jobs [N]                   프로그램이 한 번에 변환하는 파일 수를 보거나 저장 (0: 코어 수)\n"
    "저장소나 파일에서 읽은 값이 범위를 벗어나면 기본값으로 바꾸고 그 사실을 알립니다.\n"};
// The example is the same convert call as in the convert usage, with two placeholders in one
// markSource. The quotes keep the brackets and the space together as one shell argument.
inline constexpr UiText kTextPlaceholdersUsage{
    "usage: kelvamiron-cli placeholders\n"
    "Lists the placeholders a text mark's own text may hold (marks.N.markSource with\n"
    "markTextClass=0); each is replaced by a fact of the photo, e.g.\n"
    "  kelvamiron-cli convert --set markEnabled.1=1 --set 'marks.1.markSource=[E1] [E2]' photo.jpg\n",
    "사용법: kelvamiron-cli placeholders\n"
    "텍스트 마크의 글(markTextClass=0 일 때 marks.N.markSource)에 넣을 수 있는 치환자를 보여 줍니다.\n"
    "치환자는 사진의 정보로 바뀝니다. 예:\n"
    "  kelvamiron-cli convert --set markEnabled.1=1 --set 'marks.1.markSource=[E1] [E2]' photo.jpg\n"};
// Both languages state that a missing fact prints nothing. The placeholder list that follows this
// line is therefore not a list of guaranteed values.
inline constexpr UiText kTextPlaceholdersIntro{
    "Placeholders of a text mark's own text (a fact the photo lacks prints nothing):\n",
    "텍스트 마크의 글에 넣을 수 있는 치환자 (사진에 없는 정보는 출력되지 않음):\n"};
// The mark numbering interleaves the two kinds: even N is an image mark and odd N is a text mark.
// For example, marks.5 is text mark 3, and marks.4 is image mark 3, whose size fields are
// imageMarkWidth.2 and imageMarkHeight.2, since those count from 0.
inline constexpr UiText kTextListFieldsIntro{
    "Option fields for convert --set FIELD=VALUE and settings set FIELD=VALUE.\n"
    "Numbers are decimal or 0x hexadecimal; flags are 0 (off) or 1 (on); colours 0xRRGGBB.\n"
    "N in marks.N.FIELD and markEnabled.N is the mark: 0, 2, 4, 6 image marks 1-4; 1, 3, 5, 7\n"
    "text marks 1-4. N in imageMarkWidth.N and imageMarkHeight.N is the image mark, 0-3.\n"
    "\n",
    "convert --set 필드=값 과 settings set 필드=값 에 쓰는 옵션 필드.\n"
    "숫자는 10진수 또는 0x 16진수; 켬/끔은 1/0; 색은 0xRRGGBB.\n"
    "marks.N.필드 와 markEnabled.N 의 N 은 마크 번호: 0, 2, 4, 6 은 이미지 마크 1-4, 1, 3, 5, 7 은\n"
    "텍스트 마크 1-4. imageMarkWidth.N 과 imageMarkHeight.N 의 N 은 이미지 마크 0-3.\n"
    "\n"};
// The single word shown beside a field's default value in the field list.
inline constexpr UiText kTextDefaultWord{"default", "기본값"};
// The sample file name and shooting time are fixed in both languages. Keep the two strings naming
// the same file and the same moment, so that both headings describe the same examples.
inline constexpr UiText kTextNamingExamplesFor{
    "examples for IMG_0042.JPG shot 2018-03-01 22:12:30, with renameFiles=1",
    "촬영일시 2018-03-01 22:12:30 인 IMG_0042.JPG 의 예, renameFiles=1 일 때"};
// One %s, the path that could not be read. The run goes on without that file, which is why the
// text ends with "skipped".
inline constexpr UiText kTextCannotRead{"cannot read '%s': skipped", "'%s' 파일을 읽을 수 없어 건너뜁니다"};
// It has no specifier; it matches exit status 130 of the convert usage.
inline constexpr UiText kTextCancelled{"cancelled", "취소되었습니다"};
// The reason is spelled out in the text itself. Each shard sees only its own positions, so a shard
// cannot know which number another shard's file will take.
inline constexpr UiText kTextShardNoNext{
    "--on-exists next cannot be used with --shard: the next free number belongs to another shard's file",
    "--on-exists next 는 --shard 와 함께 쓸 수 없습니다: 다음 빈 번호는 다른 shard 의 파일 번호입니다"};
// The %d is the count of files that would be converted, in line with --dry-run writing nothing.
inline constexpr UiText kTextDryRunSummary{"dry run: %d to convert, nothing written",
                                           "시험 실행: 변환할 파일 %d개, 아무것도 쓰지 않음"};
// Unlike the other messages, it carries the program name itself. It also repeats the way around
// that the exit-status text of the convert usage gives.
inline constexpr UiText kTextStoredOptionsNeeded{
    "kelvamiron-cli: nothing converted: the stored options could not be read (--defaults or --settings FILE "
    "converts without them)",
    "kelvamiron-cli: 변환하지 않음: 저장된 옵션을 읽을 수 없습니다 (--defaults 또는 --settings 파일 로 "
    "저장된 옵션 없이 변환)"};
// It has no specifier; it covers record input that is readable but empty.
inline constexpr UiText kTextNoRecords{"the record files hold no record", "기록 파일에 기록이 없습니다"};
// One %s, the record file's name.
inline constexpr UiText kTextRecordsUnreadable{"cannot read the records '%s'", "기록 '%s' 을(를) 읽을 수 없습니다"};
// One %s, the offending record's source. The six field names listed must match those named under
// --json in the convert usage.
inline constexpr UiText kTextNotARecord{"%s: not a file record of convert --json (index, count, run, source, result, status)",
                                        "%s: convert --json 의 파일 기록이 아닙니다 (index, count, run, source, result, status)"};
// One %s; the remedy is to repeat the shards' option flags on the html command.
inline constexpr UiText kTextRecordOtherOptions{
    "%s: the record is of a run with other options: give html the option flags the run had",
    "%s: 다른 옵션으로 실행한 기록입니다: html 에 그 실행의 옵션을 그대로 주십시오"};
// Two %s in the same order in both languages: the offending record first, then the one it
// disagrees with. The Korean wording keeps that order so the arguments line up.
inline constexpr UiText kTextRecordOtherRun{
    "%s: the record is of another run than %s (another list of files): give the records of one run only",
    "%s: %s 와(과) 다른 실행(다른 파일 목록)의 기록입니다: 한 실행의 기록만 주십시오"};
// One %s; a dry-run record is refused because a dry run writes nothing that a page could show.
inline constexpr UiText kTextRecordOfDryRun{"%s: a dry run's record: a dry run makes no page",
                                            "%s: 시험 실행의 기록입니다: 시험 실행으로는 페이지를 만들지 않습니다"};
// One %s, then two %lld that must be passed as long long: the index, then the run's count. For
// example, an index of 9 in a run of 8 files gives "index 9 is outside the run's 8 files".
inline constexpr UiText kTextRecordOutOfRange{"%s: index %lld is outside the run's %lld files",
                                              "%s: index %lld 는 실행의 파일 %lld개 범위 밖입니다"};
// The specifiers are %s, %lld, %s: the repeating record, the file index as long long, and where
// that file was told first.
inline constexpr UiText kTextRecordTwice{"%s: file %lld of the run was told already at %s",
                                         "%s: 실행의 %lld번 파일은 이미 %s 에 있습니다"};
// The specifiers are %lld, %lld, %s: the number missing, the run's total, then the missing indexes
// as text. The Korean string keeps the same order, missing before total.
inline constexpr UiText kTextRecordsMissing{
    "the records lack %lld of the run's %lld files (index %s): give every shard's complete records",
    "기록에 실행의 파일 %lld개(전체 %lld개)가 없습니다 (index %s): 모든 shard 의 완전한 기록을 주십시오"};
// One %s, the page's path.
inline constexpr UiText kTextPageNotWritten{"the HTML page '%s' could not be written",
                                            "HTML 페이지 '%s' 을(를) 쓸 수 없습니다"};
// The refusal rules listed here (one run, each file exactly once, index in range, field types) are
// the cases the kTextRecord... messages above report.
inline constexpr UiText kTextHtmlUsage{
    "usage: kelvamiron-cli html [OPTIONS] RECORDS...\n"
    "Writes the HTML page of a run that was split with convert --shard K/N --json: RECORDS are\n"
    "the JSON lines the shards printed. The pictures are numbered in list order, as one run\n"
    "numbers them; the page goes where that run would put it. OPTIONS are convert's option\n"
    "flags (--set, --defaults, --preset, --settings), given as to the shards.\n"
    "Every record must come from that one run (its options and list, told by count and run), each\n"
    "file of the list exactly once; records of another run, missing or repeated files, an index out\n"
    "of range or a field of the wrong type are refused.\n"
    "Exit status: 0 written (or nothing converted), 1 the page failed or the records were refused or\n"
    "unreadable, 2 usage error.\n",
    "사용법: kelvamiron-cli html [옵션] 기록...\n"
    "convert --shard K/N --json 으로 나눈 실행의 HTML 페이지를 씁니다: 기록은 각 shard 가 출력한\n"
    "JSON 줄입니다. 사진은 한 번의 실행처럼 목록 순서로 번호가 붙고, 페이지는 그 실행이 둘\n"
    "곳에 놓입니다. 옵션은 convert 의 옵션(--set, --defaults, --preset, --settings)으로,\n"
    "shard 에 준 것과 같이 줍니다.\n"
    "모든 기록은 그 한 실행(count 와 run 이 알려 주는 옵션과 목록)의 것이어야 하고 목록의 파일마다\n"
    "꼭 하나여야 합니다: 다른 실행의 기록, 빠지거나 겹친 파일, 범위 밖의 index, 형식이 틀린 필드는\n"
    "거부합니다.\n"
    "종료 상태: 0 씀(또는 변환된 파일 없음), 1 페이지 실패 또는 기록을 거부했거나 읽을 수 없음,\n"
    "2 사용법 오류.\n"};
// It states the same requirement as the --on-exists next entry of the convert usage.
inline constexpr UiText kTextNextNeedsNumber{
    "--on-exists next needs renameFiles=1 and a namingScheme with a number",
    "--on-exists next 는 renameFiles=1 과 번호가 들어가는 namingScheme 이 필요합니다"};
// Two %s, filled by the caller. The first sits where kTextNextChoice fits, since that text ends in
// the same two spaces that separate the other choices. An empty string gives the prompt without
// it.
inline constexpr UiText kTextDuplicateChoices{
    "[y] Yes  [n] No  %s[c] Cancel   (Y, N%s: the same for all files) ",
    "[y] 예  [n] 아니오  %s[c] 취소   (Y, N%s: 모든 파일에 대해 동일하게 적용) "};
// Sized to drop into the first %s of kTextDuplicateChoices; its trailing two spaces keep the gap
// before "[c]".
inline constexpr UiText kTextNextChoice{"[x] Next Number  ", "[x] 다음번호  "};

}  // namespace km::cli
