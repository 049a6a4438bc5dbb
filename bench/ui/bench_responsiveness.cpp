// How long the main window goes without handling events while a batch runs: a 10 ms timer on
// the user-interface thread records the longest gap between its ticks from Convert to the
// finished message. The work runs on the worker, so the gap should stay near the timer period.
//
//   bench_responsiveness [--count N] [--width W] [--height H]   (default 100 photos, 6000 x 4000)
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/image_io.h"
#include "photo_generator.h"
#include "platform/registry.h"
#include "ui/application.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    int count = 100, width = 6000, height = 4000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--count")) count = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    km::ui::SetUpApplication(app);

    const std::filesystem::path work = std::filesystem::temp_directory_path() / "kelvamiron-bench-ui";
    std::filesystem::remove_all(work);
    const std::filesystem::path program = work / "program", photos = work / "photos";
    std::filesystem::create_directories(program / "skin");
    for (const char* name : {"basic_black.ini", "basic_black.bmp"})
        std::filesystem::copy_file(std::filesystem::path(KM_SOURCE_DIR) / "resources" / "skin" / name, program / "skin" / name);
    std::filesystem::copy_file(std::filesystem::path(KM_SOURCE_DIR) / "resources" / "advs1.dat", program / "advs1.dat");
    std::filesystem::create_directories(photos);
    std::printf("making %d photos of %d x %d...\n", count, width, height);
    std::fflush(stdout);
    // One picture saved under every name: the conversion, not the generator, is measured.
    km::imaging::PhotoBuffer picture = km::bench::MakePhotoLikePicture(width, height, 7);
    std::vector<std::filesystem::path> files;
    km::engine::SaveResultImage(picture, photos / "photo-000.jpg", 0, 92);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo-%03d.jpg", i);
        if (i > 0) std::filesystem::copy_file(photos / "photo-000.jpg", photos / name);
        files.push_back(photos / name);
    }

    auto store = km::platform::Registry::OpenInMemory();
    km::ui::StartUp startUp{program, store.get(), files};
    km::ui::MainWindow window(startUp);
    if (!window.Start()) return 1;

    QElapsedTimer clock, sinceTick;
    qint64 longestGapMs = 0, ticks = 0;
    bool running = true;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!running) return;
        longestGapMs = std::max(longestGapMs, sinceTick.restart());
        ++ticks;
        // The finished message ends the measurement.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "141") {
            running = false;
            modal->findChild<QPushButton*>("1")->click();
        }
    });
    clock.start();
    sinceTick.start();
    ticker.start();
    window.Convert();
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("%d photos of %d x %d in %.1f s (%.2f s each); %lld timer ticks; longest gap between ticks %lld ms\n",
                count, width, height, seconds, seconds / count, static_cast<long long>(ticks),
                static_cast<long long>(longestGapMs));
    window.hide();
    std::filesystem::remove_all(work);
    return 0;
}
