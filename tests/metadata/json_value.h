// A small JSON reader for test oracles (one object per line of expected.jsonl): objects,
// arrays, strings with every escape (\uXXXX, pairs included, becomes UTF-8), numbers,
// true, false, null.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/codepage.h"

namespace km::test {

// Only the fields that match kind carry meaning; members keep source order and duplicate keys, so
// Find returns the first match.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    /// The member called key of an object, or null.
    const JsonValue* Find(std::string_view key) const {
        for (const auto& [name, value] : members)
            if (name == key) return &value;
        return nullptr;
    }
    /// Follows keys through nested objects; null when one is missing.
    const JsonValue* Path(std::initializer_list<std::string_view> keys) const {
        // With no keys, Path returns the value itself.
        const JsonValue* at = this;
        for (std::string_view key : keys)
            if (!(at = at->Find(key))) return nullptr;
        return at;
    }
};

class JsonReader {
public:
    /// The value that makes up the whole text, or nothing when it is not valid JSON.
    static std::optional<JsonValue> Parse(std::string_view text) {
        JsonReader reader(text);
        JsonValue value;
        if (!reader.Value(value)) return std::nullopt;
        reader.Space();
        if (reader.pos_ != text.size()) return std::nullopt;
        return value;
    }

private:
    explicit JsonReader(std::string_view text) : s_(text) {}

    void Space() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
    }
    // Whitespace is skipped before the match, so structural characters may have spaces around
    // them.
    bool Eat(char c) {
        Space();
        if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
        return false;
    }
    // Matches at the current position without skipping whitespace; Value skips it first.
    bool Word(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    bool Value(JsonValue& v) {
        Space();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '{') return Object(v);
        if (c == '[') return Array(v);
        // The comma expression sets the kind and then returns String's result.
        if (c == '"') return v.kind = JsonValue::Kind::String, String(v.text);
        if (Word("true")) return v.kind = JsonValue::Kind::Bool, v.boolean = true, true;
        if (Word("false")) return v.kind = JsonValue::Kind::Bool, true;
        // null leaves the kind at its default, Null.
        if (Word("null")) return true;
        return Number(v);
    }
    // strtod works on a copy of at most 40 characters, so it cannot read past the text; the
    // position advances by what it consumed, and nothing consumed is a failure.
    bool Number(JsonValue& v) {
        const std::string rest(s_.substr(pos_, 40));
        char* end = nullptr;
        v.number = std::strtod(rest.c_str(), &end);
        if (end == rest.c_str()) return false;
        pos_ += static_cast<std::size_t>(end - rest.c_str());
        v.kind = JsonValue::Kind::Number;
        return true;
    }
    bool Object(JsonValue& v) {
        v.kind = JsonValue::Kind::Object;
        // Skips the opening brace, which Value has already seen.
        ++pos_;
        if (Eat('}')) return true;
        do {
            std::string key;
            JsonValue member;
            Space();
            // Keys must be quoted strings; Space is needed because String does not skip
            // whitespace.
            if (!String(key) || !Eat(':') || !Value(member)) return false;
            v.members.emplace_back(std::move(key), std::move(member));
        } while (Eat(','));
        return Eat('}');
    }
    bool Array(JsonValue& v) {
        v.kind = JsonValue::Kind::Array;
        ++pos_;
        if (Eat(']')) return true;
        do {
            JsonValue item;
            if (!Value(item)) return false;
            v.items.push_back(std::move(item));
        } while (Eat(','));
        return Eat(']');
    }
    // Needs four characters left; the digits build one 16-bit unit, most significant first, so
    // "00e9" gives 0xE9.
    bool Hex4(unsigned& code) {
        if (pos_ + 4 > s_.size()) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_++];
            code = code * 16 + (h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                : h >= 'A' && h <= 'F' ? h - 'A' + 10 : 99);
            if (code > 0xFFFF) return false;
        }
        return true;
    }
    bool String(std::string& out) {
        if (pos_ >= s_.size() || s_[pos_] != '"') return false;
        ++pos_;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return false;
            const char e = s_[pos_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    // A run of escapes may hold surrogate pairs: convert it as one.
                    std::u16string units;
                    unsigned code = 0;
                    do {
                        if (!Hex4(code)) return false;
                        units += static_cast<char16_t>(code);
                    } while (Word("\\u"));
                    out += platform::Utf16ToUtf8(units);
                    break;
                }
                default: out += e; break;  // \" \\ \/
            }
        }
        // Reaching the end of the text before the closing quote fails.
        return false;
    }

    // A view of the caller's text, which must outlive the reader; Parse keeps the reader only for
    // the duration of the call.
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace km::test
