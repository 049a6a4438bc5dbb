// Text encodings: UTF-8 (the program's own), UTF-16 (the HTML page and stored wide texts)
// and the "ANSI code page" of the stored marks: CP949 for a Korean UI, CP1252 otherwise.
// No conversion fails: what cannot be decoded becomes U+FFFD, what a code page cannot hold
// becomes its default character '?'. Nothing is read past the given input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui_language.h"

namespace km::platform {

/// UTF-16 of UTF-8 text; invalid, overlong or surrogate sequences give U+FFFD each.
std::u16string Utf8ToUtf16(std::string_view utf8);
/// UTF-8 of UTF-16 text; a lone surrogate gives U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

/// An encoding of stored 8-bit text: one of the two ANSI code pages, or UTF-8 for text that
/// the ANSI code page of the language writing it cannot hold.
enum class CodePage { Cp1252, Cp949, Utf8 };
/// CP949 for a Korean UI, CP1252 otherwise.
CodePage AnsiCodePage(UiLanguage language);
/// The Windows number of the code page (1252, 949, 65001), as stored beside texts.
std::uint32_t CodePageNumber(CodePage codePage);
/// The code page of a stored number; nothing for any other number.
std::optional<CodePage> CodePageFromNumber(std::uint32_t number);

/// The name glibc's iconv knows the language's ANSI code page by ("CP949" or "CP1252").
std::string_view AnsiCodePageName(UiLanguage language);
/// UTF-8 text in the ANSI code page; each character it cannot hold becomes '?'.
std::string Utf8ToAnsi(std::string_view utf8, UiLanguage language);
/// UTF-8 of ANSI bytes; bytes the code page does not define (or a cut-off double-byte
/// character at the end) become U+FFFD.
std::string AnsiToUtf8(std::string_view ansi, UiLanguage language);
/// The same, in the code page of CurrentUiLanguage().
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

/// True when the language's code page holds every character of the UTF-8 text, so that
/// converting it there and back gives the same text.
bool AnsiCanHold(std::string_view utf8, UiLanguage language);

/// The same four for any CodePage. For Utf8 the bytes stay (ill-formed sequences become
/// U+FFFD), and it holds every well-formed text.
std::string Utf8ToAnsi(std::string_view utf8, CodePage codePage);
std::string AnsiToUtf8(std::string_view bytes, CodePage codePage);
bool AnsiCanHold(std::string_view utf8, CodePage codePage);

/// Tells whether bytes that arrive piece by piece are well-formed UTF-8 (no overlong forms,
/// surrogates or values past U+10FFFF); a character may be split between two pieces.
class Utf8Validator {
public:
    void Add(std::string_view piece);
    /// True when every byte so far is well-formed; a character cut off at the end counts.
    bool IsValid() const { return valid_; }

private:
    std::string pending_;  // the start of a character that the next piece completes
    bool valid_ = true;
};

/// Bytes of the ANSI character that starts at ansi[pos] (pos < size): 2 for a CP949 lead
/// byte (0x81..0xFE) with a byte after it, else 1.
std::size_t AnsiCharLength(std::string_view ansi, std::size_t pos, UiLanguage language);
/// Length of the longest start of ansi that holds at most maxBytes bytes and does not end
/// inside a double-byte character.
std::size_t AnsiPrefixLength(std::string_view ansi, std::size_t maxBytes, UiLanguage language);
/// The same two for any CodePage; a UTF-8 character counts whole (an ill-formed byte as 1).
std::size_t AnsiCharLength(std::string_view bytes, std::size_t pos, CodePage codePage);
std::size_t AnsiPrefixLength(std::string_view bytes, std::size_t maxBytes, CodePage codePage);

}  // namespace km::platform
