// What every window of the program shares: the faces it draws its texts with, the tooltip
// timing and the selection colours. Set up once, right after the QApplication exists.
#pragma once
#include <QFont>

class QApplication;
class QCoreApplication;
class QTranslator;

namespace km::ui {

/// Registers the shipped faces (Tahoma among them) and sets the language's font, the tooltip
/// delays (shown after 500 ms) and a selection colour that stays when a list loses the focus.
/// Also gives Qt's own windows (file, font and colour choosers) the Korean texts.
void SetUpApplication(QApplication& app);

/// In the Korean UI, installs Qt's Korean texts for its standard windows and returns them
/// (owned by app); nullptr in English or when they are not installed.
QTranslator* InstallQtTranslations(QCoreApplication& app);

/// The main window's font: Tahoma 13 px in English, NanumGothic in Korean.
QFont WindowFont();
/// The property sheet's font: Tahoma 14 px in English; the window font in Korean.
QFont SheetFont();
/// The option pages' font: Tahoma 13 px in English; the window font in Korean.
QFont PageFont();

}  // namespace km::ui
