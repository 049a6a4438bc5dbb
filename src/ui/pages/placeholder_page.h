// A tab whose page is not built yet: it shows its title and keeps the options untouched.
#pragma once
#include "ui/option_page.h"

namespace km::ui {

class PlaceholderPage : public OptionPage {
public:
    PlaceholderPage(PageHost& host, platform::UiText title, QWidget* parent = nullptr);

    QString Title() const override;
    void FillFrom(const engine::ConversionOptions&) override {}
    void ReadInto(engine::ConversionOptions&) const override {}

private:
    platform::UiText title_;
};

}  // namespace km::ui
