// How long the file list takes to add many paths: each added path is checked against every
// listed one without regard to case, so the time per path must not grow with the list.
// Every count adds its paths to a fresh list, one in ten a case-changed copy of an earlier one.
//
//   bench_file_list [COUNT...]   (default 1000 2000 4000 8000 20000)
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/file_list.h"

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1000, 2000, 4000, 8000, 20000};
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const int count : counts) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("/home/user/Pictures/Trip %1/IMG_%2.JPG").arg(i / 500).arg(i, 5, 10, QLatin1Char('0'));
            paths << (i % 10 == 9 ? paths[i / 2].toLower() : path);
        }
        km::ui::FileList list;
        list.resize(640, 300);
        list.show();
        list.SetSelectFirstAdded(true);
        QElapsedTimer clock;
        clock.start();
        for (const QString& path : paths) list.AddFile(path);
        QApplication::processEvents();  // the view's own work on the new rows
        const qint64 ms = clock.elapsed();
        std::printf("%6d paths: %6lld ms (%d listed, %.1f us per path)\n", count, static_cast<long long>(ms),
                    list.Count(), 1000.0 * static_cast<double>(ms) / count);
        std::fflush(stdout);
    }
    return 0;
}
