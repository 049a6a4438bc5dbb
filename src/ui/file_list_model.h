// The photos to convert as a model: their paths in list order and a set of their case-folded
// keys, so no two paths equal without regard to case are listed and adding n files takes time
// linear in n. Two columns: "#" (1..n from the top) and "File Name". The main window's list
// and the preview's navigation work on the same model.
#pragma once
#include <QAbstractTableModel>
#include <QSet>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace km::ui {

class FileListModel : public QAbstractTableModel {
public:
    enum Column : int { kNumberColumn = 0, kPathColumn = 1, kColumnCount = 2 };

    using QAbstractTableModel::QAbstractTableModel;

    int Count() const { return static_cast<int>(paths_.size()); }
    /// The path of the row; empty for a row that is not listed.
    QString PathAt(int row) const;
    std::vector<std::filesystem::path> Paths() const;

    /// Appends the path unless a listed path equals it without regard to case.
    bool Add(const QString& path);
    /// Removes every row.
    void Clear();
    /// Orders the rows by path in the UI language's collation; rows that compare equal keep
    /// their order. Selections and current rows follow their paths.
    void SortByPath(bool ascending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Every way rows leave the list forgets their keys.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    QStringList paths_;
    QSet<QString> foldedPaths_;
};

/// The path with each character folded as QString::compare(Qt::CaseInsensitive) folds it, so
/// that two paths have equal keys exactly when that comparison finds them equal.
QString FoldedPath(const QString& path);

}  // namespace km::ui
