// Which files the list accepts and how folders are scanned for them; the scan itself lives
// below both front ends.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace km::ui {

/// The accepted photos of a folder (non-empty files whose names end in an accepted extension
/// text), in name order, descending into sub-folders when recurse is set.
std::vector<std::filesystem::path> ScanFolder(const std::filesystem::path& folder, bool recurse);
/// True when the name ends with an accepted extension text (no dot needed): the rule of the
/// folder scan and of command-line files.
bool HasAcceptedEnding(const std::filesystem::path& path);
/// True when the path's extension, dot included, is an accepted one: the rule for dropped files.
bool HasAcceptedExtension(const std::filesystem::path& path);
/// True when the file can be opened for reading.
bool CanRead(const std::filesystem::path& path);

}  // namespace km::ui

#include <QStringList>

class QFileDialog;

namespace km::ui {

/// The Load File dialog's filter text, "name|patterns|" pairs ending with "|": first
/// "All Supported Graphics Types", then one pair per photo type.
QString PhotoFilterText();
/// The same pairs as Qt name filters, "name (patterns)", in order.
QStringList NameFiltersFrom(const QString& filterText);
/// Makes a file dialog's size, type and date columns as wide as their texts.
void ShowFileColumnsWhole(QFileDialog& dialog);

}  // namespace km::ui
