// A help window: one read-only text (it can be scrolled, selected and copied) and OK. It shows
// either the placeholders a text mark may hold or an example of saving into sub-folders.
#pragma once
#include <QDialog>

class QFont;
class QPushButton;
class QTextCursor;
class QTextEdit;

namespace km::ui {

enum class HelpTopic {
    Placeholders,  // the signature page's "Help"
    SubFolder,     // the output page's sub-folder option
};

/// Inserts the placeholder list at the cursor, one block per entry of the mark placeholder
/// table, the colons and examples on tab stops measured in font so they line up.
void InsertPlaceholderTable(QTextCursor& cursor, const QFont& font);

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
