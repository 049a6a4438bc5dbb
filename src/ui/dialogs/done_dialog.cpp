/*
 * Builds the notice shown when a conversion has finished: the style's information icon at 32
 * pixels, the finished message, and a centred OK that accepts.
 */
#include "ui/dialogs/done_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/engine_texts.h"
#include "ui/ui_text.h"

namespace km::ui {

DoneDialog::DoneDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("141"));
    setWindowTitle(Tr(engine::kTextProgramName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 12);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    // Top-aligned, so the icon stays beside the first line when the text takes several lines.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(Tr(engine::kTextConversionFinished), this);
    text->setObjectName(QStringLiteral("1012"));
    row->addWidget(text, 1);
    row->addSpacing(12);
    layout->addLayout(row);
    // The button caption comes from the engine's text set, not the UI's shared OK text.
    auto* ok = new QPushButton(Tr(engine::kTextOkButton), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

}  // namespace km::ui
