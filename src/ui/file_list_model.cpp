/*
 * Holds the listed photo paths as a flat two-column table model. paths_ keeps the display order,
 * and foldedPaths_ holds the FoldedPath key of each listed path. Add, removeRows and Clear change
 * both containers together, which is how the no-duplicate rule and quick lookups keep working.
 * SortByPath reorders only paths_, because a set of keys has no order, and it remaps persistent
 * indexes so the selection and the current cell follow their paths. The "#" column is never
 * stored: data computes it from the row number, which is why removals report changed numbers for
 * the rows below them.
 */
#include "ui/file_list_model.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

#include "ui/file_sources.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

// Header titles as UiText pairs, chosen by Tr for the UI language.
constexpr UiText kNumberTitle{"#", "#"};
constexpr UiText kFileNameTitle{"File Name", "파일 이름"};

}  // namespace

QString FoldedPath(const QString& path) {
    QString key;
    key.reserve(path.size());
    // Walks the UTF-16 code units one at a time. A valid surrogate pair is joined into one code
    // point, folded, and split back into two units. Any other unit, an unpaired surrogate
    // included, is folded on its own. For example, "A.JPG" and "a.jpg" both give "a.jpg".
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, path[i + 1]));
            key += QChar(QChar::highSurrogate(folded));
            key += QChar(QChar::lowSurrogate(folded));
            // Skips the low surrogate that has just been consumed.
            ++i;
        } else {
            key += QChar(QChar::toCaseFolded(c.unicode()));
        }
    }
    return key;
}

// Any row outside 0..Count()-1, such as -1 or Count(), gives an empty string.
QString FileListModel::PathAt(int row) const { return row >= 0 && row < Count() ? paths_[row] : QString(); }

std::vector<std::filesystem::path> FileListModel::Paths() const {
    std::vector<std::filesystem::path> paths;
    paths.reserve(paths_.size());
    // Each listed path is converted with ToPath, in list order.
    for (const QString& path : paths_) paths.push_back(ToPath(path));
    return paths;
}

bool FileListModel::Add(const QString& path) {
    QString key = FoldedPath(path);
    // Tests the key before storing it, then moves it into the set.
    if (foldedPaths_.contains(key)) return false;
    foldedPaths_.insert(std::move(key));
    // The insertion is announced at the end of the list, before the append, so attached views
    // learn of the new last row.
    beginInsertRows({}, Count(), Count());
    paths_.append(path);
    endInsertRows();
    return true;
}

void FileListModel::Clear() {
    // A reset replaces row-by-row removal, and it empties the path list and the key set together.
    beginResetModel();
    paths_.clear();
    foldedPaths_.clear();
    endResetModel();
}

void FileListModel::SortByPath(bool ascending) {
    // Comparison follows the UI language: Korean collation when the UI is Korean, otherwise
    // English.
    QCollator collator(QLocale(IsKorean() ? QLocale::Korean : QLocale::English));
    std::vector<int> order(paths_.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts row indexes rather than strings, so the old-to-new mapping is known for the persistent
    // indexes. stable_sort keeps paths that compare equal in their list order. Descending tests
    // compared > 0 instead of negating the ascending result, so equal paths still compare equal.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int compared = collator.compare(paths_[a], paths_[b]);
        return ascending ? compared < 0 : compared > 0;
    });
    // Views must hear this before persistentIndexList is read and before paths_ changes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(order.size());
    QStringList sorted;
    sorted.reserve(paths_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // newRow inverts the sort order. For example, order [2,0,1] means new row 0 holds old row
        // 2, giving newRow[2]=0, newRow[0]=1 and newRow[1]=2.
        newRow[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.append(paths_[order[i]]);
    }
    // The persistent indexes, which include the view's selection and current cell, are moved to
    // their paths' new rows. Invalid ones stay invalid.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after.append(index.isValid() ? createIndex(newRow[static_cast<std::size_t>(index.row())], index.column())
                                     : QModelIndex());
    // The new order is installed before the persistent indexes change, and both happen before
    // layoutChanged.
    paths_ = std::move(sorted);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A flat table: any valid parent has no children.
int FileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int FileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // Only the display role has data. Rows at or past Count() are empty.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count()) return {};
    // The "#" column shows the row number plus one, so row 0 reads "1".
    return index.column() == kNumberColumn ? QVariant(QString::number(index.row() + 1)) : QVariant(paths_[index.row()]);
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Other roles and the vertical header fall back to the base class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    return section == kNumberColumn ? Tr(kNumberTitle) : Tr(kFileNameTitle);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    // Rows can be selected but never edited.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool FileListModel::removeRows(int row, int count, const QModelIndex& parent) {
    // Invalid ranges are refused. For example, row 3 with count 2 in a list of 4 reaches 5, which
    // is past the end, so nothing is removed.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > Count()) return false;
    beginRemoveRows({}, row, row + count - 1);
    // The keys are computed from the paths being removed, so they must go before paths_ shrinks.
    for (int i = row; i < row + count; ++i) foldedPaths_.remove(FoldedPath(paths_[i]));
    paths_.remove(row, count);
    endRemoveRows();
    // The numbers below the removed rows change with their rows.
    if (row < Count()) emit dataChanged(index(row, kNumberColumn), index(Count() - 1, kNumberColumn));
    return true;
}

}  // namespace km::ui
