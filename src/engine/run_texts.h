// What a run tells the user about single files, marks left out, refused starts and its
// totals, in English and Korean, UTF-8. Paths go in as '%s'.
#pragma once
#include "platform/ui_language.h"

namespace km::engine {

using platform::UiText;

// One file that gave no result; each takes the source path first.
inline constexpr UiText kTextFileUnreadable{"'%s' cannot be read as a picture: skipped",
                                            "'%s' 파일을 그림으로 읽을 수 없어 건너뜁니다"};
inline constexpr UiText kTextFileSameAsSource{"'%s': the result would replace the source: skipped",
                                              "'%s': 결과 파일이 원본과 같아 건너뜁니다"};
inline constexpr UiText kTextFileFrameTooLarge{
    "'%s': the frame leaves no room for the photo at this resize length: skipped",
    "'%s': 이 크기에서는 액자 안에 사진이 들어갈 자리가 없어 건너뜁니다"};
inline constexpr UiText kTextFileNoFreeNumber{"'%s': no free numbered name for the result '%s': skipped",
                                              "'%s': 결과 파일 '%s' 에 쓸 빈 번호가 없어 건너뜁니다"};
// Source, width, height, megabytes.
inline constexpr UiText kTextFilePictureTooLarge{
    "'%s': not enough memory for a picture of %lld x %lld pixels (%lld MB): skipped",
    "'%s': %lld x %lld 픽셀 그림(%lld MB)을 만들 메모리가 부족해 건너뜁니다"};
// Source, width, height, the budget in megapixels, the longest side allowed.
inline constexpr UiText kTextFileOverPixelLimit{
    "'%s': a picture of %lld x %lld pixels is over the limit of %s megapixels (%d pixels a side): skipped",
    "'%s': %lld x %lld 픽셀 그림이 한도(%s 메가픽셀, 한 변 %d 픽셀)를 넘어 건너뜁니다"};
// Source, width, height, the megapixels counted with the decoder's own memory, the budget.
inline constexpr UiText kTextFileOverPixelLimitDecoding{
    "'%s': a picture of %lld x %lld pixels needs the memory of %s megapixels to decode, over the limit of %s megapixels: skipped",
    "'%s': %lld x %lld 픽셀 그림은 디코딩에 %s 메가픽셀만큼의 메모리가 필요해 한도(%s 메가픽셀)를 넘어 건너뜁니다"};
inline constexpr UiText kTextFileOutOfMemory{"'%s': not enough memory: skipped",
                                             "'%s': 메모리가 부족해 건너뜁니다"};
// Source, result, reason.
inline constexpr UiText kTextFileWriteFailed{"'%s': the result '%s' could not be written: %s",
                                             "'%s': 결과 파일 '%s' 을(를) 쓸 수 없습니다: %s"};
// Reasons for a result that could not be written.
inline constexpr UiText kTextWriteErrorNoRoom{"no room left on the disk", "디스크에 남은 공간이 없습니다"};
inline constexpr UiText kTextWriteErrorNotAllowed{"writing there is not allowed", "그곳에 쓸 권한이 없습니다"};
inline constexpr UiText kTextWriteErrorNoFolder{"the folder does not exist", "폴더가 없습니다"};
inline constexpr UiText kTextWriteErrorNoMemory{"not enough memory", "메모리가 부족합니다"};
inline constexpr UiText kTextWriteErrorUnknown{"the encoder failed", "인코더가 실패했습니다"};

// Marks switched on that drew nothing; the mark number counts from 1 within its kind.
inline constexpr UiText kTextImageMarkNoPicture{"image mark %d is switched on but has no picture: left out",
                                                "이미지 마크 %d 에 그림이 지정되지 않아 넣지 않았습니다"};
// Mark number, picture, its width and height, the budget in megapixels, the longest side allowed.
inline constexpr UiText kTextImageMarkOverLimit{
    "image mark %d: the picture '%s' of %lld x %lld pixels is over the limit of %s megapixels (%d pixels a side): left out",
    "이미지 마크 %d: 그림 '%s' (%lld x %lld 픽셀)이 한도(%s 메가픽셀, 한 변 %d 픽셀)를 넘어 넣지 않았습니다"};
inline constexpr UiText kTextImageMarkUnreadable{"image mark %d: the picture '%s' cannot be read: left out",
                                                 "이미지 마크 %d: 그림 '%s' 을(를) 읽을 수 없어 넣지 않았습니다"};
// Source, mark number.
inline constexpr UiText kTextTextMarkEmpty{
    "'%s': text mark %d has no text once its Exif values are filled in: nothing drawn",
    "'%s': 텍스트 마크 %d 의 Exif 값을 채우고 나니 글자가 없어 그리지 않았습니다"};

// Start refusals beside the Convert command's own two warnings.
// Field name, value, allowed range.
inline constexpr UiText kTextValueNotAllowed{"%s: the value %s is not allowed (%s).",
                                             "%s: %s 은(는) 허용되지 않는 값입니다 (%s)."};
inline constexpr UiText kTextOutputFolderEmpty{"Please choose the folder for the converted files.",
                                               "변환된 파일을 저장할 폴더를 지정해 주세요."};
inline constexpr UiText kTextFrameNotFound{"The frame '%s' is not among the usable skins.",
                                           "'%s' 액자 스킨을 사용할 수 있는 스킨 목록에서 찾을 수 없습니다."};

// Totals of a run.
inline constexpr UiText kTextRunSummary{
    "converted %d, kept %d, unreadable %d, same as source %d, failed %d",
    "변환 %d, 유지 %d, 읽을 수 없음 %d, 원본과 같음 %d, 실패 %d"};
inline constexpr UiText kTextResultsIn{"results in %s", "결과 폴더: %s"};
inline constexpr UiText kTextResultsBelow{"results in %d folders below %s", "결과 폴더: %d개 (%s 아래)"};

}  // namespace km::engine
