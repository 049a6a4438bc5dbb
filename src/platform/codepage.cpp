/*
 * Converts text between UTF-8, UTF-16 and two 8-bit code pages without ever failing. UTF-8 is
 * decoded by hand into code points, and ill-formed sequences become U+FFFD. The code pages go
 * through iconv, fed or read as native-order UTF-32, so each rejected unit is skipped and replaced
 * while the rest continues. When iconv cannot open a converter, only ASCII passes. The UiLanguage
 * overloads just pick the code page and forward, while Utf8Validator and the length helpers reuse
 * the UTF-8 rules without converting.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace km::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kAnsiDefaultChar = '?';
// iconv's name for char32_t as it lies in memory here.
constexpr const char* kUtf32Native =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// One code point from text[pos]; pos moves past it. A bad sequence gives U+FFFD and moves
// past its longest valid beginning (at least one byte), as Unicode recommends.
char32_t DecodeUtf8At(std::string_view text, std::size_t& pos) {
    // pos must be below text.size(). The lead byte is consumed first, so a bad lead costs exactly
    // one byte.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only encode values below 0x80, and F5 and above
    // because they exceed U+10FFFF; both fall to the replacement branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return kReplacement;
    }
    // Only the second byte has the narrowed range, and the loop resets it to 80..BF for later
    // bytes. A rejected byte is not consumed, so it starts the next character: E0 80 80 gives
    // three U+FFFD.
    for (int i = 1; i < length; ++i, low = 0x80, high = 0xBF) {
        if (pos >= text.size()) return kReplacement;
        const auto next = static_cast<unsigned char>(text[pos]);
        if (next < low || next > high) return kReplacement;
        code = code << 6 | (next & 0x3F);
        ++pos;
    }
    return code;
}

enum class Utf8Check { Complete, CutOff, Bad };

// Checks the character at text[pos] with the same rules as DecodeUtf8At; on Complete, pos
// moves past it.
Utf8Check CheckUtf8At(std::string_view text, std::size_t& pos) {
    // Unlike DecodeUtf8At, pos moves only on Complete. Running out of text before any bad byte
    // reports CutOff: E2 82 at the end is CutOff, while E2 41 is Bad.
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length = 1;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return Utf8Check::Bad;
    for (int i = 1; i < length; ++i, low = 0x80, high = 0xBF) {
        if (pos + i >= text.size()) return Utf8Check::CutOff;
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if (next < low || next > high) return Utf8Check::Bad;
    }
    pos += static_cast<std::size_t>(length);
    return Utf8Check::Complete;
}

// Replaces surrogates and values past U+10FFFF before encoding; U+20AC becomes E2 82 AC.
void AppendUtf8(char32_t code, std::string& out) {
    if (code > 0x10FFFF || IsSurrogate(code)) code = kReplacement;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string codes;
    codes.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) codes += DecodeUtf8At(utf8, pos);
    return codes;
}

// Owns one iconv descriptor. iconv_open signals failure with (iconv_t)-1, which is never closed,
// and copying is deleted so the descriptor is closed once.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (IsOpen()) iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return handle_; }

private:
    iconv_t handle_;
};

// Converts all of [in, in + inBytes). Output goes to onOutput(bytes, count) in whole
// characters; an input unit iconv rejects (unknown or cut off) is skipped by unitBytes
// and reported to onRejected, so a conversion always reaches the end of its input.
template <typename OnOutput, typename OnRejected>
void RunIconv(iconv_t handle, const char* in, std::size_t inBytes, std::size_t unitBytes,
              OnOutput onOutput, OnRejected onRejected) {
    alignas(char32_t) char buffer[512];
    auto* input = const_cast<char*>(in);  // iconv's signature; it never writes the input
    while (inBytes > 0) {
        char* output = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv advances input and lowers inBytes by what it converted. errno is saved at once
        // because the output callback may change it.
        const std::size_t done = iconv(handle, &input, &inBytes, &output, &outLeft);
        const int error = errno;
        // What was converted before a full buffer or a rejected unit is delivered first, so output
        // keeps input order.
        onOutput(buffer, static_cast<std::size_t>(output - buffer));
        if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
        // E2BIG only means the buffer filled. Any other error skips one unit, or the shorter tail
        // at the end, so every round converts or consumes input and the loop ends.
        const std::size_t skip = inBytes < unitBytes ? inBytes : unitBytes;
        input += skip;
        inBytes -= skip;
        onRejected();
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t code = DecodeUtf8At(utf8, pos);
        // Code points from U+10000 become a surrogate pair: U+1F600 gives D83D DE00. DecodeUtf8At
        // never returns a surrogate or a value past U+10FFFF, so the result is valid UTF-16.
        if (code < 0x10000) {
            out += static_cast<char16_t>(code);
        } else {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        // A high surrogate combines only with a low one right after it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        const bool pairFollows = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() &&
                                 utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
        if (pairFollows) {
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00), out);
            ++i;
        } else {
            AppendUtf8(unit, out);  // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

CodePage AnsiCodePage(UiLanguage language) {
    return language == UiLanguage::Korean ? CodePage::Cp949 : CodePage::Cp1252;
}

std::uint32_t CodePageNumber(CodePage codePage) {
    // Cp1252, and any value outside the enum, fall through to 1252.
    switch (codePage) {
        case CodePage::Cp949: return 949;
        case CodePage::Utf8: return 65001;
        case CodePage::Cp1252: break;
    }
    return 1252;
}

std::optional<CodePage> CodePageFromNumber(std::uint32_t number) {
    for (const CodePage codePage : {CodePage::Cp1252, CodePage::Cp949, CodePage::Utf8})
        if (CodePageNumber(codePage) == number) return codePage;
    return std::nullopt;
}

std::string_view AnsiCodePageName(UiLanguage language) {
    return language == UiLanguage::Korean ? "CP949" : "CP1252";
}

std::string Utf8ToAnsi(std::string_view utf8, UiLanguage language) { return Utf8ToAnsi(utf8, AnsiCodePage(language)); }
std::string AnsiToUtf8(std::string_view ansi, UiLanguage language) { return AnsiToUtf8(ansi, AnsiCodePage(language)); }
bool AnsiCanHold(std::string_view utf8, UiLanguage language) { return AnsiCanHold(utf8, AnsiCodePage(language)); }

std::string Utf8ToAnsi(std::string_view utf8, CodePage codePage) {
    // The UTF-16 round trip keeps well-formed text and replaces ill-formed sequences with U+FFFD.
    if (codePage == CodePage::Utf8) return Utf16ToUtf8(Utf8ToUtf16(utf8));
    // Decoding first means iconv always sees whole 4-byte code points, so a character the code
    // page lacks is skipped whole and becomes a single '?'.
    const std::u32string codes = DecodeUtf8(utf8);
    std::string out;
    const IconvHandle converter(codePage == CodePage::Cp949 ? "CP949" : "CP1252", kUtf32Native);
    if (!converter.IsOpen()) {  // no gconv modules: ASCII is the same in both code pages
        for (const char32_t code : codes)
            out += code < 0x80 ? static_cast<char>(code) : kAnsiDefaultChar;
        return out;
    }
    RunIconv(
        converter.Get(), reinterpret_cast<const char*>(codes.data()),
        codes.size() * sizeof(char32_t), sizeof(char32_t),
        [&out](const char* bytes, std::size_t count) { out.append(bytes, count); },
        [&out] { out += kAnsiDefaultChar; });
    return out;
}

std::string AnsiToUtf8(std::string_view ansi, CodePage codePage) {
    if (codePage == CodePage::Utf8) return Utf16ToUtf8(Utf8ToUtf16(ansi));
    std::string out;
    const IconvHandle converter(kUtf32Native, codePage == CodePage::Cp949 ? "CP949" : "CP1252");
    if (!converter.IsOpen()) {
        for (const char byte : ansi)
            AppendUtf8(static_cast<unsigned char>(byte) < 0x80 ? byte : kReplacement, out);
        return out;
    }
    // Units are one byte here. A byte iconv rejects, such as a lead byte cut off at the end,
    // becomes one U+FFFD, and the byte after it is tried on its own.
    RunIconv(
        converter.Get(), ansi.data(), ansi.size(), 1,
        [&out](const char* bytes, std::size_t count) {
            // memcpy reads each 4-byte unit whatever the buffer's alignment, and AppendUtf8
            // replaces any value UTF-8 cannot hold.
            for (std::size_t i = 0; i + sizeof(char32_t) <= count; i += sizeof(char32_t)) {
                char32_t code;
                std::memcpy(&code, bytes + i, sizeof code);
                AppendUtf8(code, out);
            }
        },
        [&out] { AppendUtf8(kReplacement, out); });
    return out;
}

bool AnsiCanHold(std::string_view utf8, CodePage codePage) {
    // Any '?' or U+FFFD put in on the way, and any ill-formed input, makes the round trip differ.
    // Korean text in CP1252 comes back as '?' and gives false.
    return AnsiToUtf8(Utf8ToAnsi(utf8, codePage), codePage) == utf8;
}

void Utf8Validator::Add(std::string_view piece) {
    if (!valid_) return;
    // A character held back from the last piece is completed by this one: E2 82 followed by AC
    // passes.
    const std::string text = pending_ + std::string(piece);
    pending_.clear();
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        switch (CheckUtf8At(text, pos)) {
            case Utf8Check::Complete: break;
            // CutOff can only happen at the end of text, so the rest is kept for the next piece.
            case Utf8Check::CutOff: pending_ = text.substr(start); return;
            case Utf8Check::Bad: valid_ = false; return;
        }
    }
}

std::string Utf8ToAnsi(std::string_view utf8) { return Utf8ToAnsi(utf8, CurrentUiLanguage()); }
std::string AnsiToUtf8(std::string_view ansi) { return AnsiToUtf8(ansi, CurrentUiLanguage()); }

std::size_t AnsiCharLength(std::string_view ansi, std::size_t pos, UiLanguage language) {
    return AnsiCharLength(ansi, pos, AnsiCodePage(language));
}

std::size_t AnsiPrefixLength(std::string_view ansi, std::size_t maxBytes, UiLanguage language) {
    return AnsiPrefixLength(ansi, maxBytes, AnsiCodePage(language));
}

std::size_t AnsiCharLength(std::string_view bytes, std::size_t pos, CodePage codePage) {
    if (codePage == CodePage::Utf8) {
        std::size_t end = pos;
        return CheckUtf8At(bytes, end) == Utf8Check::Complete ? end - pos : 1;
    }
    // CP1252 characters are always one byte. A CP949 lead byte that is the last byte counts as 1,
    // so no character claims a byte past the end.
    if (codePage != CodePage::Cp949 || pos + 1 >= bytes.size()) return 1;
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
}

std::size_t AnsiPrefixLength(std::string_view bytes, std::size_t maxBytes, CodePage codePage) {
    // Trail bytes of CP949 can look like ASCII letters, so walk from the start.
    std::size_t end = 0;
    // Stops at the first character that does not fit. With CP949 bytes 41 B0 A1 42 and maxBytes 2,
    // B0 A1 would end at 3, so the result is 1. Empty input or maxBytes 0 gives 0.
    while (end < bytes.size()) {
        const std::size_t next = end + AnsiCharLength(bytes, end, codePage);
        if (next > maxBytes) break;
        end = next;
    }
    return end;
}

}  // namespace km::platform
