/*
 * Builds the Help page: a read-only text box holding a guide in the UI language with a placeholder
 * table, a version line beside an author label, a link to the host's community address, and a
 * button that opens the About box. FillText writes the guide once at construction through a single
 * cursor. FillFrom only refreshes the link, and the constructor calls it once with default options
 * so the link is already set before any fill step.
 */
#include "ui/pages/help_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <span>

#include "engine/engine_texts.h"
#include "engine/text_format.h"
#include "ui/application.h"
#include "ui/controls/hyper_link.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/page_host.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr UiText kTitle{"Help", "도움말"};
constexpr UiText kHomePage{"Home Page :", ""};
constexpr UiText kAuthor{"Made by the kelvaMIRON developers", "만든 이 : kelvaMIRON 개발자들"};
constexpr UiText kAboutButton{"A&bout kelvaMIRON...", "kelvaMIRON 정보(&B)..."};
constexpr UiText kCredits{"kelvaMIRON - thanks to everyone who sent photos, frames, reports and ideas.",
                          "kelvaMIRON을 함께 다듬어 주신 모든 분들께 감사드립니다."};

// The English guide is shorter, and the placeholder table follows it directly.
constexpr const char* kEnglishIntro[] = {
    "This program is free-ware.",
    "",
    "[Tip] In Signature Tab, you can print extra pre-defined Exif information on your picture : Choose the type of "
    "text to custom, and write below pre-defined strings.",
};

// The Korean guide up to the placeholder list of the second tip, and from there to the end.
constexpr const char* kKoreanBeforeList[] = {
    "kelvaMIRON은 가정에서나 회사에서나 누구나 자유롭게 쓸 수 있는 프로그램입니다. "
    "다만 이 프로그램을 쓰다가 생긴 문제에 대해서는 책임을 지지 않으니 양해 바랍니다.",
    "궁금한 점, 오류 보고, 바라는 기능은 아래 링크의 사용자 모임 게시판에 남겨 주세요.",
    "----------------------------------------------------------------------",
    "[kelvaMIRON란...]",
    "디지털 카메라로 찍은 사진을 웹 앨범에 올리거나 PC에 보관하기 좋게 한꺼번에 손질해 주는 유틸리티입니다.",
    "  1. 화질 손실이 거의 없어 보이는 확대와 축소",
    "  2. 사용자가 직접 추가할 수 있는 여러 가지 액자",
    "  3. Auto Level, Sharpen, Rotate 등의 효과",
    "  4. 서명과 워터마크 넣기",
    "  5. 여러 가지 저장 옵션과 HTML 페이지 자동 생성",
    "  6. 사진의 Exif 정보 보기",
    "  7. 변환한 뒤에도 Exif 정보 유지",
    "수십, 수백 장의 사진도 한 번의 설정으로 같은 모양으로 변환되고, 설정은 PRESET으로 저장해 두었다가 "
    "상황에 맞게 바로 불러 쓸 수 있습니다. 변환 전에 미리보기로 결과를 확인하며 서명의 위치와 크기를 "
    "마우스로 맞출 수 있는 것도 장점입니다.",
    "----------------------------------------------------------------------",
    "[팁1] 사진 오른쪽 아래에 촬영 날짜 넣기 : 서명 탭에서 Text의 종류를 [E1]로 고르고, 위치를 "
    "\"하단 오른쪽\"으로, Offset을 -30 정도로 맞추면 됩니다.",
    "[팁2] Text의 종류를 \"사용자 정의\"로 고르면 원하는 글과 함께 아래 항목을 써 넣을 수 있습니다. "
    "각 항목은 사진마다 그 사진의 Exif 정보로 바뀝니다.",
};
constexpr const char* kKoreanAfterList[] = {
    "[팁3] 권장 저장품질은 일반적인 용도로는 90~95%, 인화용으로는 95% 이상입니다.",
    "[팁4] 액자 탭의 미리보기에는 선택한 파일이 없을 때 프로그램 폴더의 \"kelvaMIRON.jpg\" 파일이 "
    "나타납니다. 이 파일을 원하는 사진으로 바꿀 수 있으며, 130 x 130 픽셀 정도가 가장 보기 좋습니다.",
    "[팁5] 액자의 종류는 액자 탭의 \"액자 등록정보\"에서 확인할 수 있습니다.",
    "[팁6] ini 파일과 bmp 파일을 프로그램의 skin 폴더에 넣으면 나만의 액자를 추가할 수 있습니다. "
    "만드는 방법은 예제 액자 \"fshadow.ini\"를 참고하세요.",
    "[팁7] 직접 만든 액자는 사용자 모임 홈페이지에서 다른 사용자들과 나눌 수 있습니다.",
    "----------------------------------------------------------------------",
};

// Each line becomes its own paragraph, and an empty string becomes a blank one. The shared first
// flag lets only the text's very first line use the document's existing block instead of opening
// an empty paragraph, even across several calls.
void InsertLines(QTextCursor& cursor, std::span<const char* const> lines, bool& first) {
    for (const char* line : lines) {
        if (!first) cursor.insertBlock(QTextBlockFormat());
        first = false;
        cursor.insertText(QString::fromUtf8(line));
    }
}

}  // namespace

HelpPage::HelpPage(PageHost& host, QWidget* parent) : PageBase(host, parent) {
    setObjectName(QStringLiteral("740"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 6);
    root->setSpacing(4);

    auto* text = Named(new QTextEdit(this), kHelpText);
    text->setReadOnly(true);
    // The text can be selected and copied with keys or the mouse but not edited.
    text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    text->setContextMenuPolicy(Qt::NoContextMenu);
    // With the scroll bar always shown, the wrapping width stays the same whether or not the guide
    // overflows.
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setLineWrapMode(QTextEdit::WidgetWidth);
    // The tab stops of the placeholder list are measured in the face the page will show.
    text->setFont(PageFont());
    root->addWidget(text, 1);

    // Kept for its id; the page never shows it.
    auto* nameCheck = Named(new QCheckBox(QStringLiteral("kelvaMIRON"), this), kNameCheck);
    // The hidden box is never added to a layout.
    nameCheck->hide();

    // Name and author on one line, the link on its own: a long address must not be cut.
    auto* about = new QHBoxLayout;
    // The version line is the engine's caption format filled with the program version.
    const std::string version = engine::FormatText(engine::kTextCaptionFormat(), engine::kProgramVersion);
    // The label is made with empty texts and then set directly, because the version line is not a
    // fixed two-language text.
    about->addWidget(MakeLabel({"", ""}, kVersionLabel));
    Control<QLabel>(kVersionLabel)->setText(ToQString(version));
    about->addStretch(1);
    about->addWidget(MakeLabel(kAuthor, kAuthorLabel));
    root->addLayout(about);
    auto* home = new QHBoxLayout;
    QLabel* homeLabel = MakeLabel(kHomePage, kLinkLabel);
    // The Korean page has no such label; an empty one would only push the link aside.
    homeLabel->setVisible(!homeLabel->text().isEmpty());
    home->addWidget(homeLabel);
    home->addWidget(Named(new HyperLink(this), kLink));
    home->addStretch(1);
    // The About box, also on the window's background and in the file list's menu.
    auto* aboutButton = Named(new QPushButton(Tr(kAboutButton), this), kAboutButtonId);
    // Without auto-default, the button does not claim the Enter key when it has focus.
    aboutButton->setAutoDefault(false);
    // The About box is parented to the top-level window, not to the page, and runs modally.
    connect(aboutButton, &QPushButton::clicked, this, [this] { AboutDialog(window()).exec(); });
    home->addWidget(aboutButton);
    root->addLayout(home);
    // The guide is written once here; later fill steps never touch the text.
    FillText(*text);
    // The options argument is ignored, so default options are enough to set the link now.
    FillFrom({});
}

void HelpPage::FillFrom(const engine::ConversionOptions&) {
    auto* link = Control<HyperLink>(kLink);
    // The same address serves as both the visible text and the target.
    link->SetText(Host().CommunityAddress());
    link->SetAddress(QUrl(Host().CommunityAddress()));
}

QString HelpPage::Title() const { return Tr(kTitle); }

void HelpPage::FillText(QTextEdit& text) {
    QTextCursor cursor(text.document());
    bool first = true;
    // The Korean guide places the table between the second and third tips; the English one ends
    // with it.
    if (IsKorean()) {
        InsertLines(cursor, kKoreanBeforeList, first);
        // The table is passed the box's font, which was set above so its tab stops match what the
        // page shows.
        InsertPlaceholderTable(cursor, text.font());
        InsertLines(cursor, kKoreanAfterList, first);
    } else {
        InsertLines(cursor, kEnglishIntro, first);
        InsertPlaceholderTable(cursor, text.font());
    }
    // The credits always start a paragraph of their own after the guide, in the UI language.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(Tr(kCredits));
    // Moving the cursor to the start makes the box open scrolled to the top instead of at the
    // inserted end.
    text.moveCursor(QTextCursor::Start);
}

}  // namespace km::ui
