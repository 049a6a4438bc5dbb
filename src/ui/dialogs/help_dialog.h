// A help window: one read-only text (it can be scrolled, selected and copied) and OK. It shows
// either the placeholders a text mark may hold or an example of saving into sub-folders.
#pragma once
#include <QDialog>

class QPushButton;
class QTextEdit;

namespace km::ui {

enum class HelpTopic {
    Placeholders,  // the signature page's "Help"
    SubFolder,     // the output page's sub-folder option
};

class HelpDialog : public QDialog {
public:
    HelpDialog(HelpTopic topic, QWidget* parent = nullptr);

    QTextEdit* Text() const { return text_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FillPlaceholders();
    void FillSubFolder();

    QTextEdit* text_;
    QPushButton* ok_;
};

}  // namespace km::ui
