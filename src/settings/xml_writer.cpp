/*
 * Writes an XML file line by line: Tag renders an element's tag, WriteLine adds indent and CR LF,
 * and every byte goes through WriteText, which opens the file on first use and writes the
 * declaration first. The first error is kept and returned by Close, which also resets the writer
 * for another target.
 */
#include "settings/xml_writer.h"

#include <algorithm>
#include <cerrno>

#include "platform/codepage.h"

namespace km::settings {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string Indent(int depth) { return std::string(static_cast<std::size_t>(std::max(depth, 0)), ' '); }

// Leaves the tag open so callers end it with ">" or "/>"; names and values go in unescaped.
std::string Tag(const XmlElement& element) {
    std::string tag = "<" + element.Name();
    for (const auto& [name, value] : element.Attributes()) tag += " " + name + "=\"" + value + "\"";
    return tag;
}

}  // namespace

XmlElement& XmlElement::SetAttribute(std::string_view name, std::string_view value) {
    const auto found = std::find_if(attributes_.begin(), attributes_.end(),
                                    [&](const auto& attribute) { return attribute.first == name; });
    // Replacing in place keeps the attribute where it was first set.
    if (found != attributes_.end())
        found->second = value;
    else
        attributes_.emplace_back(name, value);
    return *this;
}

void XmlWriter::SetTargetPath(std::string path) {
    if (file_ == nullptr) path_ = std::move(path);
}

std::size_t XmlWriter::WriteLine(int depth, std::string_view body) {
    std::string line = Indent(depth);
    line += body;
    line += kLineEnd;
    return WriteText(line);
}

std::size_t XmlWriter::StartElement(const XmlElement& element) {
    // Raising the depth first puts a top-level element one blank in; EndElement writes at that
    // same depth before lowering it, so the pair lines up.
    ++depth_;
    return WriteLine(depth_, Tag(element) + ">");
}

std::size_t XmlWriter::EmptyElement(const XmlElement& element) {
    const std::size_t written = WriteLine(depth_ + 1, Tag(element) + "/>");
    return written;
}

std::size_t XmlWriter::EndElement(std::string_view name) {
    const std::size_t written = WriteLine(depth_, "</" + std::string(name) + ">");
    --depth_;
    return written;
}

std::size_t XmlWriter::Put(std::string_view bytes) {
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file_);
    // Only the first failure is kept, so later ones cannot hide its cause.
    if (written != bytes.size() && !error_) error_ = std::error_code(errno, std::generic_category());
    return written;
}

std::size_t XmlWriter::WriteText(std::string_view utf8) {
    // After a failed open every write is skipped until Close clears the flag.
    if (openFailed_) return 0;
    std::size_t written = 0;
    if (file_ == nullptr) {
        errno = 0;
        file_ = path_.empty() ? nullptr : std::fopen(path_.c_str(), "wb");
        if (file_ == nullptr) {
            openFailed_ = true;
            // An empty path never calls fopen and leaves errno 0, so ENOENT is reported.
            error_ = std::error_code(errno != 0 ? errno : ENOENT, std::generic_category());
            return 0;
        }
    }
    if (!declarationWritten_) {
        declarationWritten_ = true;
        written += Put(Indent(depth_) + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + std::string(kLineEnd));
    }
    written += Put(bytes_ == XmlTextBytes::Utf8 ? std::string(utf8) : platform::Utf8ToAnsi(utf8, language_));
    return written;
}

std::error_code XmlWriter::Close() {
    // A failed fclose counts as a write failure unless an earlier error is already kept.
    if (file_ != nullptr && std::fclose(file_) != 0 && !error_) error_ = std::error_code(errno, std::generic_category());
    file_ = nullptr;
    const std::error_code error = error_;
    error_.clear();
    openFailed_ = false;
    declarationWritten_ = false;
    depth_ = 0;
    path_.clear();
    return error;
}

}  // namespace km::settings
