// The shooting data of one photo of the file list as rows of label and value; "<" and ">" step
// through the list and "Copy to Clipboard" copies every row shown so far.
#pragma once
#include <QDialog>

#include <string>

class QPushButton;
class QTableWidget;

namespace km::ui {

class FileList;

class ExifDialog : public QDialog {
public:
    ExifDialog(QWidget* owner, const FileList& list, int index);

    int Index() const { return index_; }
    /// Every row shown since the window opened, one "label : value" line each.
    const std::string& CopiedText() const { return text_; }

private:
    void Show(int index);
    void CopyToClipboard();

    const FileList& list_;
    int index_ = 0;
    std::string text_;
    QTableWidget* rows_;
    QPushButton* previous_;
    QPushButton* next_;
};

}  // namespace km::ui
