/*
 * Shows the photo list as a table over a FileListModel that the view creates as its own child, and
 * turns user gestures into model calls. Files reach the model through AddFile, either directly or
 * through AddDropped when local files or folders are dropped on the view. While selectFirstAdded_
 * is set, the first file added to a list with no selection becomes the only selected row, and the
 * flag then clears. DeleteSelected, DeleteAll and SortByName run their model calls under a
 * QSignalBlocker, so selectedRowsChanged is not emitted for them. SortByName also keeps sorting_
 * set while the model reorders.
 */
#include "ui/file_list.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <functional>
#include <set>

#include "ui/file_sources.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

// Local aliases for the model's column numbers, so the header sizes and the sort test use the same
// numbering as the model.
constexpr int kNumberColumn = FileListModel::kNumberColumn, kPathColumn = FileListModel::kPathColumn;
// Starting section widths in pixels. The path column is also the last section, which
// setStretchLastSection widens to fill the view.
constexpr int kNumberWidthPx = 27, kPathWidthPx = 390;

}  // namespace

FileList::FileList(QWidget* parent) : QTableView(parent), files_(new FileListModel(this)) {
    setObjectName(QStringLiteral("1002"));
    setModel(files_);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->resizeSection(kNumberColumn, kNumberWidthPx);
    horizontalHeader()->resizeSection(kPathColumn, kPathWidthPx);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows keep a fixed height of one text line plus 3 pixels, whatever their content.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setAcceptDrops(true);
    // Drops land on the viewport of a scroll area, so it must accept drops as well as the view.
    viewport()->setAcceptDrops(true);
    // The list takes drops from outside but never lets its rows be dragged out or moved.
    setDragDropMode(QAbstractItemView::DropOnly);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click on the "#" header does nothing. Only the path header sorts.
        if (column == kPathColumn) SortByName();
    });
}

int FileList::FirstSelected() const {
    // Takes the lowest row of the selection, whatever order the rows were picked in. For example,
    // selected rows 4, 1 and 7 give 1, and no selection gives -1.
    int first = -1;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

void FileList::SelectOnly(int row) {
    // Makes the "#" cell of the row current, then selects the whole row.
    setCurrentIndex(files_->index(row, kNumberColumn));
    selectRow(row);
}

bool FileList::AddFile(const QString& path) {
    // A path whose case-folded key is already listed is refused, and the selection stays as it
    // was.
    if (!files_->Add(path)) return false;
    if (selectFirstAdded_ && FirstSelected() < 0) {
        // Add appends, so the new file is the last row. Clearing the flag keeps later files of the
        // same batch from taking the selection.
        SelectOnly(files_->Count() - 1);
        selectFirstAdded_ = false;
    }
    return true;
}

void FileList::AddDropped(const QStringList& paths) {
    // The first accepted file of the drop is selected when the list had no selection before.
    selectFirstAdded_ = true;
    for (const QString& path : paths) {
        const std::filesystem::path file = ToPath(path);
        std::error_code error;
        // A path that cannot be examined reports an error here and is treated as not being a
        // folder, so it goes on to the file test.
        if (std::filesystem::is_directory(file, error)) {
            // Only the folder's own photos are added, never those of its sub-folders.
            for (const auto& found : ScanFolder(file, false)) AddFile(FromPath(found));
        } else if (HasAcceptedExtension(file) && CanRead(file)) {
            // Dropped files must pass the extension test and open for reading. Their path is
            // tidied with QDir::cleanPath before it is listed.
            AddFile(QDir::cleanPath(path));
        }
    }
}

void FileList::DeleteSelected() {
    // Rows are ordered from the bottom up, so each removal leaves the indexes of the rows still to
    // go unchanged. For example, rows 2 and 5 are removed as 5 and then 2; removing 2 first would
    // turn 5 into 4.
    std::set<int, std::greater<>> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.insert(index.row());
    if (rows.empty()) return;
    // Keeps selectedRowsChanged quiet while rows go. The main window refreshes its selected photo
    // after calling this.
    const QSignalBlocker quiet(this);
    for (const int row : rows) files_->removeRow(row);
}

void FileList::DeleteAll() {
    const QSignalBlocker quiet(this);
    files_->Clear();
}

void FileList::SelectAllFiles() {
    // Selecting all in an empty list is skipped.
    if (files_->Count() > 0) selectAll();
}

void FileList::SortByName() {
    // sorting_ stays set while the model announces its layout change, so listeners can ask
    // IsSorting and ignore the selection churn.
    sorting_ = true;
    // sortColumn_ starts at -1, so the first click sorts ascending. Each later click on the same
    // column flips the direction: ascending, then descending, then ascending again.
    sortAscending_ = sortColumn_ == kPathColumn ? !sortAscending_ : true;
    sortColumn_ = kPathColumn;
    {
        // The blocker only spans the model's reorder.
        const QSignalBlocker quiet(this);
        files_->SortByPath(sortAscending_);
    }
    sorting_ = false;
}

void FileList::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag that carries URLs is accepted here. The local-file test waits for the drop itself.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    else event->ignore();
}

void FileList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    else event->ignore();
}

void FileList::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    // A drop with no local file at all is refused.
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    AddDropped(paths);
    event->acceptProposedAction();
}

void FileList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    for (QAction* action : menu_) {
        // A null entry in menu_ becomes a separator. The menu shows the main window's actions
        // without taking ownership of them.
        if (action) menu.addAction(action);
        else menu.addSeparator();
    }
    menu.exec(event->globalPos());
}

// Selecting a row brings it into view up or down only: sideways the list keeps its place, so
// the "#" column does not slide out of sight.
void FileList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Remembers the horizontal scroll value before the base class scrolls, and puts it back
    // afterwards.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
}

void FileList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // The base class runs first, so listeners of selectedRowsChanged see the updated selection
    // when they call FirstSelected.
    QTableView::selectionChanged(selected, deselected);
    emit selectedRowsChanged();
}

}  // namespace km::ui
