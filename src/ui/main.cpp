// kelvamiron: the desktop program. Every argument names a photo to put on the list.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "platform/paths.h"
#include "platform/program_home.h"
#include "platform/registry.h"
#include "ui/application.h"
#include "ui/dialogs/message_box.h"
#include "ui/main_window.h"
#include "ui/ui_text.h"

namespace {

// Any of the three variables that is set and non-empty counts as a display. A variable that is set
// but empty counts as absent.
bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before QApplication is built. Without a display the program writes to stderr and
    // exits with 1.
    if (!HasDisplay()) {
        std::fprintf(stderr, "kelvamiron: no display to open a window on; use kelvamiron-cli to convert from a terminal\n");
        return 1;
    }
    km::platform::UseUserProgramFolderWhenInstalled();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvaMIRON"));
    QApplication::setDesktopFileName(QStringLiteral("kelvamiron"));
    km::ui::SetUpApplication(app);

    auto opened = km::platform::Registry::Open(km::platform::DefaultRegistryFile());
    // A problem opening the store is shown, and startup still goes on with whatever registry was
    // returned.
    if (!opened.problem.empty()) km::ui::ShowWarning(nullptr, km::ui::ToQString(opened.problem));

    km::ui::StartUp startUp;
    startUp.programFolder = km::platform::ProgramFolder();
    // The window gets a raw pointer to a registry that opened owns, and opened lives until main
    // returns.
    startUp.settingsStore = opened.registry.get();
    // Arguments from 1 onwards, skipping the program name, are passed on unfiltered.
    // MainWindow::AddCommandLineFiles applies the file rules.
    for (int i = 1; i < argc; ++i) startUp.commandLineFiles.emplace_back(argv[i]);

    km::ui::MainWindow window(startUp);
    // Closing the window ends the event loop.
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    // A failed Start, such as a skin loader that rebuilt no catalogue, ends the program with 1 and
    // never runs the loop.
    if (!window.Start()) return 1;
    return app.exec();
}
