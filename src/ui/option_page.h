// One tab of the property sheet. A page owns no option values: FillFrom copies the options into
// its controls and ReadInto copies them back, so ConversionOptions stays the one source of truth.
#pragma once
#include <QWidget>

#include "engine/conversion_options.h"
#include "platform/ui_language.h"

namespace km::ui {

class PageHost;

/// Dialog units of the page templates in pixels: pages are rescaled horizontally to 1.75
/// pixels per unit; vertically a unit is 13 / 8 pixels (Tahoma 13 px).
constexpr int DialogUnitsX(int units) { return units * 7 / 4; }
constexpr int DialogUnitsY(int units) { return units * 13 / 8; }
/// The size every page is laid out for (a 295 x 155 unit template).
inline constexpr int kPageWidthPx = DialogUnitsX(295);
inline constexpr int kPageHeightPx = DialogUnitsY(155);

class OptionPage : public QWidget {
public:
    OptionPage(PageHost& host, QWidget* parent = nullptr);

    /// The tab's caption in the UI language.
    virtual QString Title() const = 0;
    /// Options into the controls.
    virtual void FillFrom(const engine::ConversionOptions& options) = 0;
    /// Controls into the options; fields the page does not show stay as they are.
    virtual void ReadInto(engine::ConversionOptions& options) const = 0;
    /// The selected photo or its temporary picture changed (the frame page redraws its sample).
    virtual void SelectedPhotoChanged() {}

    QSize sizeHint() const override { return {kPageWidthPx, kPageHeightPx}; }

protected:
    PageHost& Host() const { return host_; }
    /// In English every activation gives the page's controls the page font.
    void showEvent(QShowEvent* event) override;

private:
    PageHost& host_;
};

}  // namespace km::ui
