// The one record of every option a conversion reads. Plain data with public fields:
// pages copy into and out of it, the settings store persists it, the pipeline reads it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/ui_language.h"

namespace km::engine {

/// One image or text mark. The stored form is a fixed 688-byte little-endian record
/// (see ToBytes/FromBytes); texts are NUL-terminated bytes in the code page markCodePage
/// names: the ANSI code page of the UI language that wrote them where it holds them, else
/// UTF-8, so that they read the same in either UI language.
struct SignatureMark {
    static constexpr std::size_t kRecordSize = 688;
    static constexpr std::size_t kSourceBytes = 520;
    static constexpr std::size_t kFontBytes = 128;

    std::int32_t markKind = 0;          // 0 image; text: 1 anti-aliased, 2 not
    std::int32_t markPosition = 0;      // anchor 0..8, Top Left .. Bottom Right
    std::int32_t markOffsetX = 0;
    std::int32_t markOffsetY = 0;
    std::array<char, kSourceBytes> markSource{};  // picture path or text, in markCodePage
    std::int32_t markTransparency = 0;  // percent 0..100
    std::int32_t markTextClass = 0;     // 0 custom, 1..4 predefined Exif texts
    std::array<char, kFontBytes> markFont{};      // font description, in markCodePage
    std::uint32_t markColor = 0;        // COLORREF 0x00BBGGRR
    std::int32_t markShadow = 0;
    std::uint32_t markShadowColor = 0;  // COLORREF
    // The texts' code page, 1252, 949 or 65001 (UTF-8), in the record's once reserved last
    // field; 0 (ASCII texts, and records written before it was kept): the ANSI code page of
    // the UI language.
    std::uint32_t markCodePage = 0;

    using Record = std::array<std::uint8_t, kRecordSize>;
    /// The stored 688-byte record, written field by field (never by casting).
    Record ToBytes() const;
    /// Reads a stored record; the two texts are forced to end with a NUL. A code page number
    /// other than 1252, 949 and 65001 reads as 0.
    static SignatureMark FromBytes(const Record& bytes);

    /// The code page the texts are held in, for a program whose UI is in language.
    platform::CodePage TextCodePage(platform::UiLanguage language) const;
    /// The bytes of markSource / markFont up to the NUL, in TextCodePage.
    std::string SourceAnsi() const;
    std::string FontAnsi() const;
    /// Stores bytes already in TextCodePage; false (field unchanged) when they do not fit with
    /// their NUL.
    bool SetSourceAnsi(const std::string& ansi);
    bool SetFontAnsi(const std::string& ansi);

    /// markSource / markFont as UTF-8.
    std::string SourceText(platform::UiLanguage language) const;
    std::string FontText(platform::UiLanguage language) const;
    /// Stores both UTF-8 texts in the language's ANSI code page when it holds them both, else
    /// in UTF-8, and records which (0 for ASCII texts). False (mark unchanged) when either does
    /// not fit its field with its NUL.
    bool SetTexts(std::string_view sourceUtf8, std::string_view fontUtf8, platform::UiLanguage language);
    /// A record that names no code page but holds more than ASCII was written in language's
    /// ANSI code page: name it, so that it reads the same in the other language from now on.
    void NameCodePage(platform::UiLanguage language);
    /// SetTexts with the other text kept.
    bool SetSourceText(std::string_view utf8, platform::UiLanguage language);
    bool SetFontText(std::string_view utf8, platform::UiLanguage language);

    friend bool operator==(const SignatureMark&, const SignatureMark&) = default;
};

/// Fields parked while photo-print mode forces them.
struct PrintModeParked {
    int resizeEnabled = 0, cropEnabled = 0, keepResizeValue = 0, squareFrame = 0;

    friend bool operator==(const PrintModeParked&, const PrintModeParked&) = default;
};

struct ConversionOptions {
    // Resize (FrameInfo, ResizeInfo, FrameInfo2)
    int resizeEnabled = 1;
    int multiPassResize = 0;
    int frameInfoSpare = 0;
    int resizeLength = 640;
    int resizeAlgorithm = 2;  // 0 nearest, 1 bilinear, 2 bicubic + sharpening, 3 bicubic smoother
    int resizeAxis = 0;       // 0 long, 1 short
    int verticalResizeEnabled = 0;
    int verticalResizeAxis = 0;
    int verticalResizeLength = 640;
    int frameInfo2Spare = 0;
    int keepResizeValue = 1;

    // Crop and frame (CropOption, CropOption2, FrameFile)
    int squareFrame = 0;
    int cropEnabled = 0;
    int cropRatio = 0;  // 0..14
    int cropArea = 0;   // 0..4
    std::string frameFile;  // UTF-8; at most 519 UTF-16 characters when stored
    int frameIndex = 0;     // not stored

    // Effects (EffectInfo, EffectInfo2, EffectInfo3)
    int autoLevel = 0;
    int blurEnabled = 0;
    int blurLevel = 1;  // 1..3
    int embossEnabled = 0;
    int sharpenEnabled = 0;
    int sharpenLevel = 4;  // 1..9
    int grayscale = 0;
    int negative = 0;
    int rotateEnabled = 0;
    int rotation = 90;  // 90, 180, 270, 1 mirror, 2 flip
    int autoContrast = 0;
    int brightnessEnabled = 0;
    int contrastEnabled = 0;
    int brightness = 0;  // -30..30
    int contrast = 0;    // -30..30
    int noAutoRotate = 0;

    // Signature marks (PrintInfo, PrintInfo1..8, PrintSizeInfo); even index image, odd text
    static constexpr int kMarkCount = 8;
    std::array<int, kMarkCount> markEnabled{};
    std::array<SignatureMark, kMarkCount> marks{};
    std::array<int, 4> imageMarkWidth{100, 100, 100, 100};   // percent
    std::array<int, 4> imageMarkHeight{100, 100, 100, 100};  // percent
    int imageMarkTab = 0;
    int textMarkTab = 0;

    // Output
    int jpegQuality = 95;  // 1..100
    int generateHtml = 0;
    int folderMode = 0;    // 0 first file's folder, 1 each file's folder, 2 outputPath
    int renameFiles = 0;
    int namingScheme = 0;  // 0..20
    int makeSubFolder = 1;
    int fileType = 0;      // 0 JPG, 1 BMP, 2 PNG, 3 TIFF, 4 WEBP, 5 AVIF
    int noExif = 0;
    int removeLocation = 0;  // carried Exif loses its GPS directory and serial numbers (PrivacyInfo)
    int setDpi = 0;
    int dpiChoice = 0;     // 0 keep, 1 72, 2 180, 3 240, 4 300
    std::string outputPath;           // UTF-8; 519 characters at most in the UI
    std::string fileNamePrefix = "work-";
    std::string fileNamePostfix;
    std::string htmlUrl = "http://";
    std::string firstFileFolderName = "output";
    std::string eachFileFolderName = "output";

    // Photo-print mode (PhotoPrint)
    int photoPrintMode = 0;
    PrintModeParked printModeSaved{};
    int printModeSavedValid = 0;

    // Derived, not stored: progress steps of one file.
    int stepsPerFile = 0;

    /// Even mark indexes are image marks, odd ones text marks.
    static constexpr bool IsTextMark(int markIndex) { return markIndex % 2 == 1; }

    friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;
};

/// Sets exactly the fields that have defaults (marks' kinds, text-mark fonts and colours
/// included) and leaves every other field as it is. The font face follows the UI language.
void ApplyOptionDefaults(ConversionOptions& options);
void ApplyOptionDefaults(ConversionOptions& options, platform::UiLanguage language);
/// Clears everything, applies the defaults and sets outputPath to the program folder.
void ResetOptions(ConversionOptions& options);
void ResetOptions(ConversionOptions& options, platform::UiLanguage language);
/// With photoPrintMode 1: resizeEnabled 0, cropEnabled 1, keepResizeValue 1, squareFrame 0.
void ApplyPrintModeForcing(ConversionOptions& options);
/// After a load: parks the user's four values while print mode forces them.
void ParkPrintModeAfterLoad(ConversionOptions& options);
/// Before a save: puts the parked values back so the stored ones are the user's own
/// (only when values are parked; the caller forces again after the save).
void RestorePrintModeBeforeSave(ConversionOptions& options);
/// The progress steps of one file's conversion (without the batch run's extra 2).
int ComputeStepsPerFile(const ConversionOptions& options);

}  // namespace km::engine
