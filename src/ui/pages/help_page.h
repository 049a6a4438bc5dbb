// The Help page: a fixed help text (in Korean a guide with tips, in English a short note with
// the text-mark placeholders), the program's name and version and a link to the community page.
#pragma once
#include "ui/pages/page_base.h"

class QTextEdit;

namespace km::ui {

class HyperLink;

class HelpPage : public PageBase {
public:
    enum ControlId : int {
        kHelpText = 1000,
        kNameCheck = 1025,
        kLinkLabel = 1087,
        kLink = 1071,
        kVersionLabel = 2002,
        kAuthorLabel = 2003,
        kAboutButtonId = 2004,
    };

    explicit HelpPage(PageHost& host, QWidget* parent = nullptr);

    QString Title() const override;
    /// The page shows no options; the fill step (after the settings are read) points the link
    /// at the community address.
    void FillFrom(const engine::ConversionOptions&) override;
    void ReadInto(engine::ConversionOptions&) const override {}

private:
    void FillText(QTextEdit& text);
};

}  // namespace km::ui
