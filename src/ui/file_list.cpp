#include "ui/file_list.h"

#include <QCollator>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <set>

#include "ui/file_sources.h"
#include "ui/main_window_texts.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr int kNumberColumn = 0, kPathColumn = 1;
constexpr int kNumberWidthPx = 27, kPathWidthPx = 390;
constexpr UiText kNumberTitle{"#", "#"};
constexpr UiText kFileNameTitle{"File Name", "파일 이름"};

QCollator& Collator() {
    static QCollator collator;
    return collator;
}

// The path column sorts by the UI language's collation, not by code points.
class PathItem : public QTableWidgetItem {
public:
    explicit PathItem(const QString& path) : QTableWidgetItem(path) {}
    bool operator<(const QTableWidgetItem& other) const override {
        return Collator().compare(text(), other.text()) < 0;
    }
};

// The path with each character folded as QString::compare(Qt::CaseInsensitive) folds it, so
// that two paths have equal keys exactly when that comparison finds them equal.
QString FoldedPath(const QString& path) {
    QString key;
    key.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, path[i + 1]));
            key += QChar(QChar::highSurrogate(folded));
            key += QChar(QChar::lowSurrogate(folded));
            ++i;
        } else {
            key += QChar(QChar::toCaseFolded(c.unicode()));
        }
    }
    return key;
}

}  // namespace

FileList::FileList(QWidget* parent) : QTableWidget(0, 2, parent) {
    setObjectName(QStringLiteral("1002"));
    setHorizontalHeaderLabels({Tr(kNumberTitle), Tr(kFileNameTitle)});
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->resizeSection(kNumberColumn, kNumberWidthPx);
    horizontalHeader()->resizeSection(kPathColumn, kPathWidthPx);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == kPathColumn) SortByName();
    });
    // Every way rows leave the list (Delete, Delete All, a caller's removeRow) forgets their keys.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) foldedPaths_.remove(FoldedPath(PathAt(row)));
    });
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { foldedPaths_.clear(); });
}

// The model outlives the keys (a child goes with the widget's base): it must not reach them then.
FileList::~FileList() { disconnect(model(), nullptr, this, nullptr); }

QString FileList::PathAt(int row) const {
    const QTableWidgetItem* cell = item(row, kPathColumn);
    return cell ? cell->text() : QString();
}

std::vector<std::filesystem::path> FileList::Paths() const {
    std::vector<std::filesystem::path> paths;
    for (int row = 0; row < rowCount(); ++row) paths.push_back(ToPath(PathAt(row)));
    return paths;
}

int FileList::FirstSelected() const {
    int first = -1;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

bool FileList::AddFile(const QString& path) {
    const QString key = FoldedPath(path);
    if (foldedPaths_.contains(key)) return false;
    foldedPaths_.insert(key);
    const int row = rowCount();
    insertRow(row);
    setItem(row, kNumberColumn, new QTableWidgetItem(QString::number(row + 1)));
    setItem(row, kPathColumn, new PathItem(path));
    if (selectFirstAdded_ && FirstSelected() < 0) {
        setCurrentCell(row, kNumberColumn);
        selectRow(row);
        selectFirstAdded_ = false;
    }
    return true;
}

void FileList::AddDropped(const QStringList& paths) {
    selectFirstAdded_ = true;
    for (const QString& path : paths) {
        const std::filesystem::path file = ToPath(path);
        std::error_code error;
        if (std::filesystem::is_directory(file, error)) {
            for (const auto& found : ScanFolder(file, false)) AddFile(FromPath(found));
        } else if (HasAcceptedExtension(file) && CanRead(file)) {
            AddFile(QDir::cleanPath(path));
        }
    }
}

void FileList::DeleteSelected() {
    std::set<int, std::greater<>> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.insert(index.row());
    if (rows.empty()) return;
    {
        const QSignalBlocker quiet(this);
        for (const int row : rows) removeRow(row);
    }
    Renumber();
}

void FileList::DeleteAll() {
    const QSignalBlocker quiet(this);
    setRowCount(0);
}

void FileList::SelectAllFiles() {
    if (rowCount() > 0) selectAll();
}

void FileList::SortByName() {
    sorting_ = true;
    Collator().setLocale(QLocale(IsKorean() ? QLocale::Korean : QLocale::English));
    sortAscending_ = sortColumn_ == kPathColumn ? !sortAscending_ : true;
    sortColumn_ = kPathColumn;
    {
        const QSignalBlocker quiet(this);
        sortItems(kPathColumn, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    Renumber();
    sorting_ = false;
}

void FileList::Renumber() {
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem* cell = item(row, kNumberColumn);
        if (cell) cell->setText(QString::number(row + 1));
    }
}

void FileList::dragEnterEvent(QDragEnterEvent* event) {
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
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    AddDropped(paths);
    event->acceptProposedAction();
}

// In the UI language, with the keys that do the same beside the commands that have one.
void FileList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* deleteFile = menu.addAction(Tr(kMenuDeleteFile));
    deleteFile->setShortcut(QKeySequence(Qt::Key_Delete));
    connect(deleteFile, &QAction::triggered, this, &FileList::deleteFileRequested);
    connect(menu.addAction(Tr(kMenuDeleteAll)), &QAction::triggered, this, &FileList::deleteAllRequested);
    menu.addSeparator();
    QAction* exif = menu.addAction(Tr(kMenuExifInfo));
    exif->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(exif, &QAction::triggered, this, &FileList::exifRequested);
    menu.addSeparator();
    connect(menu.addAction(Tr(kTextAboutMenu)), &QAction::triggered, this, &FileList::aboutRequested);
    menu.exec(event->globalPos());
}

// Selecting a row brings it into view up or down only: sideways the list keeps its place, so
// the "#" column does not slide out of sight.
void FileList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const int sideways = horizontalScrollBar()->value();
    QTableWidget::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
}

}  // namespace km::ui
