// The small XML writer of the configuration file: one element per line, each line indented
// by one blank per nesting depth and ended by CR LF, the bytes in the ANSI code page (or in
// UTF-8, which the declaration names, when the texts need characters the code page lacks).
// Attribute values are written as given: the caller escapes them.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <system_error>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui_language.h"

namespace km::settings {

/// An element name with its attributes in the order they were first set.
class XmlElement {
public:
    explicit XmlElement(std::string name) : name_(std::move(name)) {}
    /// Adds the attribute, or replaces the value of one already set under that name.
    XmlElement& SetAttribute(std::string_view name, std::string_view value);
    const std::string& Name() const { return name_; }
    const std::vector<std::pair<std::string, std::string>>& Attributes() const { return attributes_; }

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> attributes_;
};

/// The bytes the writer puts in the file for the UTF-8 texts it is given.
enum class XmlTextBytes { AnsiCodePage, Utf8 };

class XmlWriter {
public:
    /// Texts are given in UTF-8 and written in the ANSI code page of the language, or as
    /// they are for XmlTextBytes::Utf8.
    explicit XmlWriter(platform::UiLanguage language, XmlTextBytes bytes = XmlTextBytes::AnsiCodePage)
        : language_(language), bytes_(bytes) {}
    ~XmlWriter() { Close(); }
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    /// Sets the file to write; ignored once the file is open.
    void SetTargetPath(std::string path);
    /// One level deeper, then "<name attrs>" on its own line. Returns the bytes written.
    std::size_t StartElement(const XmlElement& element);
    /// "<name attrs/>" one level deeper than the current depth, which stays.
    std::size_t EmptyElement(const XmlElement& element);
    /// "</name>" at the current depth, then one level up.
    std::size_t EndElement(std::string_view name);
    /// Appends UTF-8 text in the ANSI code page. The first call creates (truncates) the file
    /// and writes the declaration first; if the file cannot be created every write gives 0.
    std::size_t WriteText(std::string_view utf8);
    /// Closes the file if open and resets the writer (path, depth, declaration). Returns the
    /// first failure since the target was set: the file could not be created, a write or the
    /// closing flush failed. Empty when every byte reached the file.
    std::error_code Close();
    int Depth() const { return depth_; }

private:
    std::size_t WriteLine(int depth, std::string_view body);
    std::size_t Put(std::string_view bytes);

    platform::UiLanguage language_;
    XmlTextBytes bytes_;
    std::string path_;
    std::FILE* file_ = nullptr;
    bool openFailed_ = false;
    std::error_code error_;
    bool declarationWritten_ = false;
    int depth_ = 0;
};

}  // namespace km::settings
