/*
 * Shows a centred, wrapped notice that names the page's title in the UI language. Filling and
 * reading do nothing, so the options pass through unchanged.
 */
#include "ui/pages/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/ui_text.h"

namespace km::ui {

namespace {
constexpr UiText kNotBuilt{"The %1 options are set with the command line for now.",
                           "%1 설정은 아직 명령줄에서 바꿉니다."};
}

PlaceholderPage::PlaceholderPage(PageHost& host, platform::UiText title, QWidget* parent)
    : OptionPage(host, parent), title_(title) {
    auto* layout = new QVBoxLayout(this);
    // %1 takes the translated title from Title().
    auto* label = new QLabel(Tr(kNotBuilt).arg(Title()), this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
}

QString PlaceholderPage::Title() const { return Tr(title_); }

}  // namespace km::ui
