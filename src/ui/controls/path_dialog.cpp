/*
 * Builds a folder chooser whose tree, status line and edit box stay in step. A change of the
 * tree's current item runs SelectionChanged, which copies the folder into the box and sets OK.
 * Typing in the box enables OK only while the text names a folder. accept re-reads the box through
 * TypedFolder, so the result is the box's folder, which may differ from the tree's. The prompt
 * decides the extra control: a Make New Folder button with one, the Recurse box without.
 */
#include "ui/controls/path_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/ui_text.h"

namespace km::ui {

namespace {
constexpr int kStatusChars = 45;
constexpr UiText kRecurse{"Recurse subdirectories", "하위 폴더 포함"};
constexpr UiText kNewFolderButton{"&Make New Folder", "새 폴더 만들기(&M)"};
constexpr UiText kNewFolderName{"New Folder", "새 폴더"};
constexpr UiText kFolderLabel{"Folder:", "폴더:"};
}  // namespace

QString PathDialog::StatusText(const QString& path) {
    // Example: a 50-character path shows its first 45 characters plus "...", 48 characters in all.
    return path.size() > kStatusChars ? path.left(kStatusChars) + QStringLiteral("...") : path;
}

PathDialog::PathDialog(QWidget* owner, const QString& caption, const QString& prompt, const QString& startFolder)
    : QDialog(owner) {
    setWindowTitle(caption);
    setObjectName(QStringLiteral("PathDialog"));
    auto* layout = new QVBoxLayout(this);
    if (!prompt.isEmpty()) {
        auto* promptLabel = new QLabel(prompt, this);
        promptLabel->setWordWrap(true);
        layout->addWidget(promptLabel);
    }
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    layout->addWidget(status_);

    model_ = new QFileSystemModel(this);
    // Only folders and drives are listed, without the . and .. entries.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    tree_ = new QTreeView(this);
    tree_->setModel(model_);
    // Only the name column stays visible.
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    tree_->header()->hide();
    tree_->setMinimumSize(320, 300);
    layout->addWidget(tree_, 1);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectionChanged(); });
    // Folders are read in the background: keep the chosen one in view as they arrive.
    connect(model_, &QFileSystemModel::directoryLoaded, this,
            [this] { tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter); });

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(new QLabel(Tr(kFolderLabel), this));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("folder"));
    editRow->addWidget(edit_, 1);
    layout->addLayout(editRow);
    // Enter moves the tree to the folder the box names; the resulting currentChanged refills the
    // box with that clean absolute path.
    connect(edit_, &QLineEdit::returnPressed, this, [this] { SelectFolder(TypedFolder()); });
    // A folder typed in the box is what OK takes, as it is in other pickers of the desktop.
    connect(edit_, &QLineEdit::textEdited, this, [this] { ok_->setEnabled(!TypedFolder().isEmpty()); });

    // recurseBox_ stays null when there is a prompt, and accept checks for that.
    if (prompt.isEmpty()) {
        recurseBox_ = new QCheckBox(Tr(kRecurse), this);
        recurseBox_->setObjectName(QStringLiteral("recurse"));
        layout->addWidget(recurseBox_);
    }
    auto* buttons = new QDialogButtonBox(this);
    if (!prompt.isEmpty()) {
        QPushButton* make = buttons->addButton(Tr(kNewFolderButton), QDialogButtonBox::ActionRole);
        connect(make, &QPushButton::clicked, this, [this] {
            // The new folder goes inside the selected folder; with none selected the button does
            // nothing.
            if (chosen_.isEmpty()) return;
            const QString name = Tr(kNewFolderName);
            QString candidate = QDir(chosen_).filePath(name);
            // If "New Folder" exists, tries "New Folder (2)", "New Folder (3)" and so on until a
            // name is free.
            for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = QDir(chosen_).filePath(name + QStringLiteral(" (%1)").arg(n));
            // Only a created folder is selected; a failed mkdir changes nothing.
            if (QDir().mkdir(candidate)) SelectFolder(candidate);
        });
    }
    ok_ = buttons->addButton(Tr(kTextOk), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("ok"));
    buttons->addButton(Tr(kTextCancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    SelectFolder(startFolder.isEmpty() ? QDir::currentPath() : startFolder);
    // Called directly because nothing is emitted when the start folder is not found; this sets OK,
    // the status line and the box at least once.
    SelectionChanged();
}

void PathDialog::SelectFolder(const QString& folder) {
    const QModelIndex index = model_->index(QDir::cleanPath(folder));
    if (!index.isValid()) return;
    // Every ancestor is expanded so the item is visible.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) tree_->expand(parent);
    // setCurrentIndex emits currentChanged, which runs SelectionChanged.
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void PathDialog::SelectionChanged() {
    const QString path = model_->filePath(tree_->currentIndex());
    // Only a real folder can be chosen; anything else leaves OK disabled.
    chosen_ = !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
    ok_->setEnabled(!chosen_.isEmpty());
    // The status line shows the raw path even when it is not a folder, while the box gets chosen_,
    // empty in that case.
    status_->setText(StatusText(path));
    edit_->setText(chosen_);
}

QString PathDialog::TypedFolder() const {
    QString text = edit_->text();
    if (text.isEmpty()) return {};
    // "~" becomes the home folder and "~/pics" the home folder plus "/pics"; "~user" is left as
    // typed.
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/"))) text = QDir::homePath() + text.mid(1);
    // A relative name is taken below the folder the tree shows.
    const QString base = model_->filePath(tree_->currentIndex());
    const QDir from = base.isEmpty() ? QDir::current() : QDir(base);
    // absoluteFilePath keeps an absolute text unchanged; cleanPath folds "..", so "../x" typed
    // with /home/u selected gives /home/x.
    const QString path = QDir::cleanPath(from.absoluteFilePath(text));
    return QFileInfo(path).isDir() ? path : QString();
}

void PathDialog::accept() {
    // When the box names no existing folder the dialog stays open.
    chosen_ = TypedFolder();
    if (chosen_.isEmpty()) return;
    // Stays false when the dialog has a prompt, since there is then no check box.
    recurse_ = recurseBox_ && recurseBox_->isChecked();
    QDialog::accept();
}

}  // namespace km::ui
