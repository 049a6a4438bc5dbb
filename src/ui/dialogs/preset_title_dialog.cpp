/*
 * Builds the window that renames a preset slot. It holds one line edit, preloaded with the current
 * title and fully selected, plus OK and Cancel buttons. OK passes the edit's text to the owner's
 * check. A non-empty refusal is shown as a warning and the window stays open; otherwise the dialog
 * closes as accepted and Title() gives the text.
 */
#include "ui/dialogs/preset_title_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/preset_commands.h"
#include "ui/dialogs/message_box.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {
constexpr int kEditWidthPx = 220;
}  // namespace

PresetTitleDialog::PresetTitleDialog(QWidget* parent, const QString& title,
                                     std::function<QString(const QString&)> accept)
    : QDialog(parent), accept_(std::move(accept)) {
    setObjectName(QStringLiteral("144"));
    setWindowTitle(Tr(settings::kTitleDialogCaption));
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Tr(settings::kTitleDialogLabel), this));
    // The starting title is cut to kTitleMaxChars here, and setMaxLength below keeps typing to the
    // same limit.
    edit_ = new QLineEdit(title.left(settings::kTitleMaxChars), this);
    edit_->setObjectName(QString::number(kTitleEdit));
    edit_->setMaxLength(settings::kTitleMaxChars);
    edit_->setMinimumWidth(kEditWidthPx);
    // With the whole title selected, the first keystroke replaces it.
    edit_->selectAll();
    row->addWidget(edit_, 1);
    root->addLayout(row);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Tr(kTextOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    // As the default button, OK also answers Enter in the edit, so Enter goes through the same
    // check in accept().
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Tr(kTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    setFixedSize(sizeHint());
}

QString PresetTitleDialog::Title() const { return edit_->text(); }

void PresetTitleDialog::accept() {
    // With no check given the refusal is empty and any title is taken, even an empty one.
    const QString refusal = accept_ ? accept_(Title()) : QString();
    if (!refusal.isEmpty()) {
        ShowWarning(this, refusal);
        // Focus goes back to the edit so the user can correct the title without clicking.
        edit_->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace km::ui
