/*
 * Wraps the engine's and the platform's file rules for the desktop list, and builds the Load File
 * dialog's filters. ScanFolder, HasAcceptedEnding, HasAcceptedExtension and CanRead forward to
 * engine and platform functions. PhotoFilterText writes "name|patterns|" pairs from the engine's
 * photo types, and NameFiltersFrom turns that text into Qt's "name (patterns)" filters.
 * ShowFileColumnsWhole only reaches into Qt's own widget-based file dialog.
 */
#include "ui/file_sources.h"

#include <algorithm>

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include "engine/file_scan.h"
#include "platform/regular_file.h"

namespace km::ui {

std::vector<std::filesystem::path> ScanFolder(const std::filesystem::path& folder, bool recurse) {
    // Keeps only the file list of the engine's scan result.
    return engine::ScanFolder(folder, recurse).files;
}

bool HasAcceptedEnding(const std::filesystem::path& path) {
    // Only the file name is tested, so a folder name in the path cannot match.
    return engine::HasAcceptedEnding(path.filename().native());
}

bool HasAcceptedExtension(const std::filesystem::path& path) {
    return engine::HasAcceptedExtension(path);
}

bool CanRead(const std::filesystem::path& path) {
    return platform::CanReadRegularFile(path);
}

}  // namespace km::ui

namespace km::ui {

QString PhotoFilterText() {
    const auto patternsOf = [](const engine::PhotoType& type) {
        // Gives each extension of a type the form "*.ext" and joins them with ';'.
        QStringList patterns;
        for (const std::string_view extension : type.extensions)
            patterns << QStringLiteral("*.") + QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
        return patterns.join(QLatin1Char(';'));
    };
    QStringList all;
    for (const engine::PhotoType& type : engine::PhotoTypes()) all << patternsOf(type);
    // The first pair joins the patterns of every type. For example, types A {jpg, jpeg} and B
    // {png} give "All Supported Graphics Types|*.jpg;*.jpeg;*.png|A (*.jpg;*.jpeg)|*.jpg;*.jpeg|B
    // (*.png)|*.png||".
    QString text = QStringLiteral("All Supported Graphics Types|") + all.join(QLatin1Char(';')) + QLatin1Char('|');
    for (const engine::PhotoType& type : engine::PhotoTypes()) {
        const QString patterns = patternsOf(type);
        text += QString::fromLatin1(type.name.data(), static_cast<qsizetype>(type.name.size())) + QStringLiteral(" (") +
                patterns + QStringLiteral(")|") + patterns + QLatin1Char('|');
    }
    // The final '|' leaves an empty name, where NameFiltersFrom stops reading.
    return text + QLatin1Char('|');
}

void ShowFileColumnsWhole(QFileDialog& dialog) {
    // Qt's fixed widths cut sizes, types and dates to a few letters; whole, they need a wider window.
    constexpr int kWidth = 800;
    // The tree view exists only in Qt's widget dialog. When it is not found, only the width
    // changes.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        // Column 0 holds the names.
        header->setSectionResizeMode(0, QHeaderView::Stretch);  // names take what the others leave
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The dialog grows to at least 800 pixels wide and never shrinks.
    dialog.resize(std::max(dialog.width(), kWidth), dialog.height());
}

QStringList NameFiltersFrom(const QString& filterText) {
    const QStringList parts = filterText.split(QLatin1Char('|'));
    QStringList filters;
    // Reads the parts two at a time and stops at the first empty name. For example, "X|*.a|"
    // splits into ["X", "*.a", ""], which gives "X (*.a)"; the next step has no pattern part and
    // ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        // Qt reads the patterns from the last parentheses and hides them from the user.
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

}  // namespace km::ui
