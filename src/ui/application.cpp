/*
 * Sets up what all windows share: a proxy style for tooltip timing, the per-language faces,
 * inactive selection colours and, in Korean, Qt's own translations.
 */
#include "ui/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPalette>
#include <QProxyStyle>
#include <QTranslator>

#include "platform/graphics/text_render.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr int kToolTipDelayMs = 500;

class ProgramStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Only the wake-up delay is changed; every other hint comes from the wrapped style.
        if (hint == SH_ToolTip_WakeUpDelay) return kToolTipDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QFont Face(const char* family, int pixelSize) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    // SansSerif tells Qt's font matching what kind of face to fall back to when the family is not
    // found.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace

QFont WindowFont() { return IsKorean() ? Face("NanumGothic", 13) : Face("Tahoma", 13); }

QFont SheetFont() { return IsKorean() ? WindowFont() : Face("Tahoma", 14); }

QFont PageFont() { return IsKorean() ? WindowFont() : Face("Tahoma", 13); }

void SetUpApplication(QApplication& app) {
    // The text layer registers the faces in /usr/share/wine/fonts, Tahoma among them.
    platform::PrepareTextRendering();
    // QApplication takes ownership of the style object.
    app.setStyle(new ProgramStyle);
    app.setFont(WindowFont());
    // Lists show their selection also without the focus.
    QPalette palette = app.palette();
    // Copies the active highlight colours into the inactive group, so a list without focus draws
    // its selection as a focused one does.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    app.setPalette(palette);
    InstallQtTranslations(app);
}

QTranslator* InstallQtTranslations(QCoreApplication& app) {
    if (!IsKorean()) return nullptr;
    // Parented to app, so app deletes it; on a failed load it is deleted here and nothing is
    // installed.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace km::ui
