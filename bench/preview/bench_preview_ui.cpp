// How long the preview window goes without handling events while quick-page changes render:
// a photo is previewed (LENGTH pixels, 0: resize off), then the brightness slider is moved
// CHANGES times, one step every STEP_MS, as a user drags it. A 5 ms timer on the
// user-interface thread records the longest gap between its ticks until the newest change is
// drawn. --sync renders each change on the user-interface thread instead, as the window did
// before its renderings went to a worker, for comparison.
//
// --first-picture instead makes K single changes, each after the last one was drawn, and prints
// the median time from a change to the first new picture on screen (a quick look, or the
// screen-sized copy of the whole) and to the whole picture.
//
//   bench_preview_ui PHOTO [--length N] [--changes K] [--step-ms MS] [--sync | --first-picture]
#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/preview/preview_dialog.h"
#include "ui/qt_pictures.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_preview_ui PHOTO [--length N] [--changes K] [--step-ms MS] [--sync | --first-picture]\n");
        return 2;
    }
    const std::filesystem::path photo = std::filesystem::absolute(argv[1]);
    int length = 0, changes = 10, stepMs = 100;
    bool sync = false, firstPicture = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sync")) sync = true;
        else if (!std::strcmp(argv[i], "--first-picture")) firstPicture = true;
        else if (i + 1 < argc && !std::strcmp(argv[i], "--length")) length = std::atoi(argv[++i]);
        else if (i + 1 < argc && !std::strcmp(argv[i], "--changes")) changes = std::atoi(argv[++i]);
        else if (i + 1 < argc && !std::strcmp(argv[i], "--step-ms")) stepMs = std::atoi(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    km::ui::SetUpApplication(app);

    const std::filesystem::path program = std::filesystem::temp_directory_path() / "kelvamiron-bench-preview-ui";
    std::filesystem::remove_all(program);
    std::filesystem::create_directories(program / "skin");
    for (const char* name : {"basic_black.ini", "basic_black.bmp"})
        std::filesystem::copy_file(std::filesystem::path(KM_SOURCE_DIR) / "resources" / "skin" / name, program / "skin" / name);
    std::filesystem::copy_file(std::filesystem::path(KM_SOURCE_DIR) / "resources" / "advs1.dat", program / "advs1.dat");

    auto store = km::platform::Registry::OpenInMemory();
    km::ui::StartUp startUp{program, store.get(), {photo}};
    km::ui::MainWindow window(startUp);
    if (!window.Start()) return 1;
    km::engine::ConversionOptions& options = window.Options();
    options.resizeEnabled = length > 0 ? 1 : 0;
    if (length > 0) options.resizeLength = length;
    options.brightnessEnabled = 1;
    options.sharpenEnabled = 1;
    options.keepResizeValue = 0;
    window.RunFillStep();
    if (window.RenderPreview(0, false) != km::engine::ConvertResult::Converted) {
        std::fprintf(stderr, "the first preview failed\n");
        return 1;
    }
    km::ui::PreviewDialog preview(window, 0);
    preview.show();
    preview.QuickSheet()->setCurrentIndex(1);
    auto* slider = preview.QuickSheet()->widget(1)->findChild<QSlider*>("1027");
    std::printf("preview %d x %d, %d changes %d ms apart, %s\n", preview.Picture().width(), preview.Picture().height(),
                changes, stepMs, sync ? "rendered on the user-interface thread" : "rendered on a worker");
    std::fflush(stdout);

    if (firstPicture) {
        std::vector<qint64> first, whole;
        for (int made = 1; made <= changes; ++made) {
            const qint64 screenKey = preview.ScreenPicture().cacheKey(), wholeKey = preview.Picture().cacheKey();
            QElapsedTimer clock;
            clock.start();
            slider->setValue(made % 2 ? 12 : -12);
            qint64 firstMs = -1;
            // Polled on the user-interface thread, as the window would draw what it holds.
            while (preview.Rendering()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                const bool changed = preview.ScreenPicture().cacheKey() != screenKey ||
                                     (!preview.Picture().isNull() && preview.Picture().cacheKey() != wholeKey);
                if (firstMs < 0 && changed) firstMs = clock.elapsed();
            }
            const qint64 wholeMs = clock.elapsed();
            first.push_back(firstMs < 0 ? wholeMs : firstMs);
            whole.push_back(wholeMs);
            std::printf("change %d: first picture %lld ms, whole picture %lld ms\n", made,
                        static_cast<long long>(first.back()), static_cast<long long>(wholeMs));
        }
        std::sort(first.begin(), first.end());
        std::sort(whole.begin(), whole.end());
        std::printf("first_picture_median_ms %lld\n", static_cast<long long>(first[first.size() / 2]));
        std::printf("whole_picture_median_ms %lld\n", static_cast<long long>(whole[whole.size() / 2]));
        preview.hide();
        std::filesystem::remove_all(program);
        return 0;
    }

    QElapsedTimer clock, sinceTick;
    qint64 longestGapMs = 0, lastChangeMs = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    int made = 0;
    QTimer changer;
    changer.setInterval(stepMs);
    QObject::connect(&changer, &QTimer::timeout, [&] {
        if (made == changes) return;
        ++made;
        if (sync) {
            // The former re-render step: the pipeline and the picture's copy on this thread.
            options.brightness = made % 2 ? 12 : -12;
            auto job = window.NewPreviewRendering();
            job->Render();
            window.TakePreviewRendering(*job);
            const QImage shown = km::ui::ToQImage(window.Converter().previewPicture);
            preview.update();
        } else {
            slider->setValue(made % 2 ? 12 : -12);
        }
        lastChangeMs = clock.elapsed();
    });
    clock.start();
    sinceTick.start();
    ticker.start();
    changer.start();
    while (made < changes || preview.Rendering()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 drawnMs = clock.elapsed();
    ticker.stop();
    changer.stop();
    std::printf("longest_ui_block_ms %lld\n", static_cast<long long>(longestGapMs));
    std::printf("newest_change_drawn_after_ms %lld\n", static_cast<long long>(drawnMs - lastChangeMs));
    preview.hide();
    std::filesystem::remove_all(program);
    return 0;
}
