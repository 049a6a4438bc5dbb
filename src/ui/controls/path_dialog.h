// The folder picker: a folder tree with a status line and an edit box. With a prompt it shows
// the prompt and a "Make New Folder" button; without one it offers "Recurse subdirectories".
#pragma once
#include <QDialog>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace km::ui {

class PathDialog : public QDialog {
public:
    /// startFolder empty: the current folder.
    PathDialog(QWidget* owner, const QString& caption, const QString& prompt, const QString& startFolder);

    /// The folder chosen: the one the "Folder:" box names when OK is pressed (it follows the
    /// tree's selection; typed, it may be absolute, relative to the selected folder or start
    /// with "~"). OK is enabled only while the box names an existing folder.
    QString ChosenFolder() const { return chosen_; }
    /// The state of "Recurse subdirectories" when OK was pressed (false with a prompt).
    bool Recurse() const { return recurse_; }
    /// Selects the folder as a click in the tree would.
    void SelectFolder(const QString& folder);

    /// The status line's text: the path, cut to its first 45 characters and "..." when longer.
    static QString StatusText(const QString& path);

    void accept() override;

private:
    void SelectionChanged();
    /// The existing folder the box names, absolute and clean; empty when it names none.
    QString TypedFolder() const;

    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* status_;
    QLineEdit* edit_;
    QCheckBox* recurseBox_ = nullptr;
    QPushButton* ok_;
    QString chosen_;
    bool recurse_ = false;
};

}  // namespace km::ui
