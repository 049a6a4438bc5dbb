/*
 * Prepares each window test: a temporary program folder holding one skin and the banner file,
 * English UI language on setup and teardown, and main windows started against the in-memory
 * settings store. MessageBoxes polls every 5 ms and closes any visible message box with OK,
 * keeping its text.
 */
#include "support/test_paths.h"
#include "ui/ui_fixture.h"

#include <QLabel>
#include <QMessageBox>

namespace km::ui::test {

QObject& PendingAnswers() {
    // Made after the QApplication and never destroyed: it must not outlive the application.
    static QObject* const holder = new QObject;
    return *holder;
}

MessageBoxes::MessageBoxes() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Only a visible QMessageBox counts; done(Ok) closes it and ends its modal loop, so the
        // code that opened it carries on.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        texts << box->text();
        box->done(QMessageBox::Ok);
    });
    timer_.start();
}

MessageBoxes::~MessageBoxes() { timer_.stop(); }

UiTest::UiTest() {
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    program_ = temp_ / "program";
    const std::filesystem::path source = std::filesystem::path(KM_SOURCE_DIR) / "resources";
    std::filesystem::create_directories(program_ / "skin");
    for (const char* name : {"basic_black.ini", "basic_black.bmp"})
        std::filesystem::copy_file(source / "skin" / name, program_ / "skin" / name);
    std::filesystem::copy_file(source / "advs1.dat", program_ / "advs1.dat");
}

// Undoes any language a test switched to, such as Korean.
UiTest::~UiTest() { platform::SetUiLanguageForTesting(platform::UiLanguage::English); }

std::filesystem::path UiTest::Photo(const std::string& name, int width, int height) {
    const std::string extension = std::filesystem::path(name).extension().string();
    // Matched case-sensitively: "a.png" gives 2, while "a.BMP" and "a.jpg" give 0.
    const int fileType = extension == ".png" ? 2 : extension == ".bmp" ? 1 : 0;
    return km::test::WritePicture(temp_ / name, width, height, fileType);
}

std::unique_ptr<MainWindow> UiTest::StartWindow(std::vector<std::filesystem::path> files) {
    StartUp startUp;
    startUp.programFolder = program_;
    startUp.settingsStore = store_.get();
    startUp.commandLineFiles = std::move(files);
    auto window = std::make_unique<MainWindow>(startUp);
    // A false Start fails the test here, but the window is still returned.
    EXPECT_TRUE(window->Start());
    return window;
}

}  // namespace km::ui::test
