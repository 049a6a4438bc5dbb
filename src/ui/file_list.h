// The main window's view of the photos to convert (a FileListModel): "#" and "File Name"
// columns, numbered 1..n from the top after every change, no two paths equal without regard to
// case. Files come from the main window's commands, the command line and drops of files and
// folders on the list itself.
#pragma once
#include <QList>
#include <QTableView>

#include <filesystem>
#include <vector>

#include "ui/file_list_model.h"

class QAction;

namespace km::ui {

class FileList : public QTableView {
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    /// The paths the list shows; the preview walks the same model.
    FileListModel& Files() { return *files_; }
    const FileListModel& Files() const { return *files_; }
    int Count() const { return files_->Count(); }
    QString PathAt(int row) const { return files_->PathAt(row); }
    std::vector<std::filesystem::path> Paths() const { return files_->Paths(); }
    /// The first selected row from the top, -1 when none.
    int FirstSelected() const;

    /// The next file added while nothing is selected becomes selected and focused.
    void SetSelectFirstAdded(bool on) { selectFirstAdded_ = on; }
    bool SelectFirstAdded() const { return selectFirstAdded_; }
    /// Appends the file unless a listed path equals it without regard to case.
    bool AddFile(const QString& path);
    /// Selects the row (and makes it current) alone.
    void SelectOnly(int row);
    /// Drop rule: a folder adds its own photos (no sub-folders), a file is added when its
    /// extension is accepted and it can be read.
    void AddDropped(const QStringList& paths);

    void DeleteSelected();
    void DeleteAll();
    void SelectAllFiles();
    /// Header click on "File Name": ascending first, then the other way at each click, in the
    /// UI language's collation.
    void SortByName();
    bool IsSorting() const { return sorting_; }
    /// The commands of the context menu in order; nullptr stands for a separator.
    void SetMenu(QList<QAction*> actions) { menu_ = std::move(actions); }

signals:
    /// The selected rows changed (not while the list deletes or sorts them itself).
    void selectedRowsChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    FileListModel* files_;
    QList<QAction*> menu_;  // a child, as a QTableWidget keeps its model
    bool selectFirstAdded_ = false;
    bool sorting_ = false;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
};

}  // namespace km::ui
