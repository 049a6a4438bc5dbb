/*
 * Builds the properties window for the skin selected in the list. A frame preview sits on the
 * left, a read-only title line and details text on the right, and Hide and Close below. The skin
 * is taken from the host's catalogue at the list's index. The hide callback decides whether the
 * window closes after Hide.
 */
#include "ui/dialogs/skin_property_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "skins/skin_catalogue_texts.h"
#include "ui/controls/static_frame_view.h"
#include "ui/page_host.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr int kDetailsWidthPx = 330;
constexpr int kDetailsMaxWidthPx = 640;
constexpr int kDetailsPaddingPx = 24;

// Turns CRLF into LF, so the split on '\n' below and the text edit each see one break per line.
QString Lines(const std::string& text) { return ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

SkinPropertyDialog::SkinPropertyDialog(QWidget* parent, PageHost& host, const QComboBox& skinList,
                                       std::function<bool()> hide)
    : QDialog(parent) {
    setObjectName(QStringLiteral("154"));
    setWindowTitle(Tr(skins::kTextPropertiesCaption));
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    const std::vector<skins::FrameSkin>& skins = host.Catalogue().skins;
    // With no selection (index −1) the first skin is shown.
    const int index = std::max(skinList.currentIndex(), 0);
    // An index past the end of the catalogue shows a default-constructed FrameSkin instead of
    // reading out of range.
    const skins::FrameSkin skin = index < static_cast<int>(skins.size()) ? skins[index] : skins::FrameSkin{};

    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* view = new StaticFrameView(host, skinList, true, this);
    view->setObjectName(QString::number(kFrameView));
    body->addWidget(view, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLineEdit(ToQString(skins::SkinPropertiesTitle(skin, language)), this);
    title->setObjectName(QString::number(kTitleLine));
    title->setReadOnly(true);
    title->setCursorPosition(0);
    texts->addWidget(title);
    auto* details = new QPlainTextEdit(Lines(skins::SkinPropertiesDetails(skin, language)), this);
    details->setObjectName(QString::number(kDetails));
    details->setReadOnly(true);
    details->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Wide enough for the longest path, within reason.
    int widest = kDetailsWidthPx;
    for (const QString& line : details->toPlainText().split(QLatin1Char('\n')))
        widest = std::max(widest, details->fontMetrics().horizontalAdvance(line) + kDetailsPaddingPx);
    // The result is capped, so the 724 of that example becomes 640 and longer lines scroll, since
    // wrapping is off.
    details->setMinimumWidth(std::min(widest, kDetailsMaxWidthPx));
    texts->addWidget(details, 1);
    body->addLayout(texts, 1);
    root->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    auto* hideButton = new QPushButton(Tr(skins::kTextHideFromList), this);
    hideButton->setObjectName(QString::number(kHideButton));
    hideButton->setAutoDefault(false);
    // Hide is off for the first entry (index 0), which therefore can never be hidden from here.
    hideButton->setEnabled(index > 0);
    auto* close = new QPushButton(Tr(skins::kTextPropertiesClose), this);
    close->setObjectName(QString::number(kCloseButton));
    close->setDefault(true);
    buttons->addWidget(hideButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    root->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(hideButton, &QPushButton::clicked, this, [this, hide = std::move(hide)] {
        // The window closes only when hide reports that it hid the skin; otherwise it stays open.
        if (hide()) accept();
    });
    // The height follows the frame view's preferred height plus a fixed 70 px, rather than the
    // whole layout's hint.
    resize(sizeHint().width(), view->sizeHint().height() + 70);
}

}  // namespace km::ui
