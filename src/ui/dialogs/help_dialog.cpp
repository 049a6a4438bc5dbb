/*
 * Builds the read-only help window for one of two topics. The constructor creates the text view
 * and OK button, fills the view through FillPlaceholders or FillSubFolder, and sizes the window
 * for the topic. resizeEvent places both widgets by hand, and showEvent centres the window on its
 * owner. The placeholder topic wraps lines and sets out the placeholder table on tab stops
 * measured in the view's font. The sub-folder example is plain unwrapped lines.
 */
#include "ui/dialogs/help_dialog.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

#include "metadata/mark_placeholders.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr UiText kCaption{"kelvaMIRON - Help", "도움말"};
constexpr UiText kOk{"&OK", "확인"};
constexpr UiText kExampleWord{"Ex. ", "예. "};

constexpr UiText kPlaceholderIntro{
    "[Help] In Signature Tab, you can print extra pre-defined Exif information on your picture : Choose the "
    "type of text to custom, and write below pre-defined strings.",
    "[Text Signature에서 사용자정의 모드 사용법]"};
// Korean-only explanation, inserted directly rather than through Tr.
constexpr const char* kPlaceholderIntroKorean =
    "Text의 종류를 \"사용자정의\"로 고른 다음, 아래의 [E1], [E2] … 항목을 원하는 글과 함께 입력란에 "
    "써 넣으면 사진마다 그 사진의 Exif 정보로 바뀌어 찍힙니다. 사진에 해당하는 Exif 정보가 없으면 그 "
    "항목 자리에는 아무것도 찍히지 않습니다.\n"
    "예) \"[E1]에 [E7-2]로 촬영\" 이라고 입력하면 \"2018-03-01에 EF24-70mm f/2.8 USM로 촬영\" 으로 찍힙니다.";

// Each line has an English and a Korean form. The lines are joined one per paragraph.
constexpr UiText kSubFolderLines[] = {
    {"Example of \"Make sub-folder under the directory, then save there\"",
     "[지정한 폴더 아래에 서브폴더를 만들어 저장] 사용 예제"},
    {"Source file :  C:\\Picture\\2018-01-01\\IMG_0001.JPG", "원본 파일 :  C:\\Picture\\2018-01-01\\IMG_0001.JPG"},
    {"Folder chosen with \"Save at this folder\" :  D:\\Photoprint", "\"직접 지정\"으로 고른 폴더 :  D:\\Photoprint"},
    {"The converted file is saved in  D:\\Photoprint\\2018-01-01", "변환된 파일은  D:\\Photoprint\\2018-01-01 폴더에 저장됩니다"},
};

constexpr QSize kSubFolderSize{430, 170};
constexpr QSize kPlaceholderSize{600, 460};
// Leading spaces before each placeholder token.
constexpr int kIndentSpaces = 6;
// Gap in pixels after the widest token and after the widest meaning.
constexpr int kColumnGap = 12;

}  // namespace

HelpDialog::HelpDialog(HelpTopic topic, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("145"));
    setWindowTitle(Tr(kCaption));
    text_ = new QTextEdit(this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setReadOnly(true);
    // Text can be selected and copied but not edited, and no context menu is offered.
    text_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    text_->setContextMenuPolicy(Qt::NoContextMenu);
    text_->setLineWrapMode(topic == HelpTopic::Placeholders ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    ok_ = new QPushButton(Tr(kOk), this);
    ok_->setObjectName(QStringLiteral("1"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    if (topic == HelpTopic::Placeholders) {
        FillPlaceholders();
        resize(kPlaceholderSize);
    } else {
        FillSubFolder();
        resize(kSubFolderSize);
    }
    // Moves the caret to the start, so the window opens scrolled to the top.
    text_->moveCursor(QTextCursor::Start);
}

void HelpDialog::FillPlaceholders() {
    QTextCursor cursor(text_->document());
    QTextBlockFormat plain;
    // In Korean, the intro is a centred heading followed by the long explanation. In English, an
    // empty first block comes before the intro.
    if (IsKorean()) {
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
        cursor.insertText(Tr(kPlaceholderIntro));
        // A plain block ends the centring for everything after the heading.
        cursor.insertBlock(plain);
        cursor.insertText(QString::fromUtf8(kPlaceholderIntroKorean));
        cursor.insertBlock(plain);
    } else {
        cursor.setBlockFormat(plain);
        cursor.insertBlock(plain);
        cursor.insertText(Tr(kPlaceholderIntro));
        cursor.insertBlock(plain);
    }
    // Measured in the view's own font, so the tab stops match the drawn text.
    InsertPlaceholderTable(cursor, text_->font());
}

// Two passes: the first measures the widest token and meaning, the second writes one tab-separated
// block per placeholder.
void InsertPlaceholderTable(QTextCursor& cursor, const QFont& font) {
    const QFontMetrics metrics(font);
    // Tab stops line the colons and the examples up in a proportional font.
    const QString indent(kIndentSpaces, QLatin1Char(' '));
    int tokenWidth = 0, meaningWidth = 0;
    for (const metadata::Placeholder& p : metadata::kPlaceholders) {
        tokenWidth = std::max(tokenWidth, metrics.horizontalAdvance(indent + ToQString(p.text)));
        // Note entries are left out of the meaning width. Their text follows two spaces instead of
        // ": ".
        if (p.token != metadata::MarkToken::Note)
            meaningWidth = std::max(meaningWidth, metrics.horizontalAdvance(QStringLiteral(": ") + Tr(p.meaning)));
    }
    // Example: a widest token of 100 and a widest meaning of 200 put the stops at 112 and 324.
    const qreal colonStop = tokenWidth + kColumnGap;
    const qreal exampleStop = colonStop + meaningWidth + kColumnGap;
    QTextBlockFormat table;
    table.setTabPositions({QTextOption::Tab(colonStop, QTextOption::LeftTab),
                           QTextOption::Tab(exampleStop, QTextOption::LeftTab)});
    for (const metadata::Placeholder& p : metadata::kPlaceholders) {
        QString line = indent + ToQString(p.text) + QLatin1Char('\t');
        const QString meaning = Tr(p.meaning);
        line += p.token == metadata::MarkToken::Note ? QStringLiteral("  ") + meaning : QStringLiteral(": ") + meaning;
        const QString example = Tr(p.example);
        // Entries with an empty example get no third column.
        if (!example.isEmpty()) line += QStringLiteral("\t(") + Tr(kExampleWord) + example + QLatin1Char(')');
        cursor.insertBlock(table);
        cursor.insertText(line);
    }
}

void HelpDialog::FillSubFolder() {
    QStringList lines;
    for (const UiText& line : kSubFolderLines) lines << Tr(line);
    text_->setPlainText(lines.join(QLatin1Char('\n')));
}

void HelpDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width(), h = height();
    // The text keeps a 7-pixel border and leaves 38 pixels at the bottom. OK is 90x22, centred, 8
    // pixels above the bottom edge. At 430x170 this gives text 416x125 and OK at (170, 140).
    text_->setGeometry(7, 7, w - 14, h - 45);
    ok_->setGeometry(w / 2 - 45, h - 30, 90, 22);
}

void HelpDialog::showEvent(QShowEvent* event) {
    // Centred on the window that opened it.
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        // Runs before the base showEvent, so the window appears already in place.
        move(area.center() - rect().center());
    }
    QDialog::showEvent(event);
}

}  // namespace km::ui
