// The list of photos to convert: "#" and "File Name" columns, numbered 1..n from the top after
// every change, no two paths equal without regard to case. Files come from the main window's
// buttons, the command line and drops of files and folders on the list itself.
#pragma once
#include <QSet>
#include <QTableWidget>

#include <filesystem>
#include <vector>

namespace km::ui {

class FileList : public QTableWidget {
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);
    ~FileList() override;

    int Count() const { return rowCount(); }
    QString PathAt(int row) const;
    std::vector<std::filesystem::path> Paths() const;
    /// The first selected row from the top, -1 when none.
    int FirstSelected() const;

    /// The next file added while nothing is selected becomes selected and focused.
    void SetSelectFirstAdded(bool on) { selectFirstAdded_ = on; }
    bool SelectFirstAdded() const { return selectFirstAdded_; }
    /// Appends the file unless a listed path equals it without regard to case (a set of the
    /// listed paths' folded keys answers that, so adding n files takes time linear in n).
    bool AddFile(const QString& path);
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

signals:
    void deleteFileRequested();
    void deleteAllRequested();
    void exifRequested();
    void aboutRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void Renumber();

    // Case-folded paths of the rows, kept in step with every row inserted or removed.
    QSet<QString> foldedPaths_;
    bool selectFirstAdded_ = false;
    bool sorting_ = false;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
};

}  // namespace km::ui
