/*
 * Converts between Qt strings and filesystem paths through Qt's locale file-name encoding, keeping
 * the path bytes.
 */
#include "ui/ui_text.h"

#include <QFile>

namespace km::ui {

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace km::ui
