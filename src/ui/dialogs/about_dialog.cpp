/*
 * Builds the about box: a row with the 48-pixel application icon from the resources and the
 * version text, then an OK button on the right that accepts the dialog. The dialog, label and
 * button get fixed object names.
 */
#include "ui/dialogs/about_dialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/ui_text.h"

namespace km::ui {

namespace {
// English and Korean wording share one text here.
constexpr UiText kCaption{"About kelvaMIRON", "About kelvaMIRON"};
constexpr UiText kVersion{"kelvaMIRON ver 2.3", "kelvaMIRON ver 2.3"};
}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(Tr(kCaption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/art/kelvamiron.png")).pixmap(48, 48));
    row->addWidget(icon);
    row->addSpacing(12);
    auto* text = new QLabel(Tr(kVersion), this);
    text->setObjectName(QStringLiteral("version"));
    row->addWidget(text, 1);
    // Keeps a gap to the right of the version text.
    row->addSpacing(24);
    layout->addLayout(row);
    auto* ok = new QPushButton(Tr(kTextOk), this);
    ok->setObjectName(QStringLiteral("1"));
    // OK is the default button, so Enter closes the box.
    ok->setDefault(true);
    ok->setMinimumWidth(80);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace km::ui
