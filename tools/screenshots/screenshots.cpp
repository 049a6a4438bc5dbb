// Renders the program's windows (the preview window and its quick pages too) into PNG files, one per window, named WINDOW-LANG.png, for the
// README and for looking at a change. Run by scripts/screenshots under a virtual display:
//
//   kelvamiron-screenshots OUTPUT_FOLDER PHOTO...
//
// The language comes from KELVAMIRON_LANG like the program's; the settings store lives in
// memory, so the user's own settings are never touched.
#include <QApplication>
#include <QContextMenuEvent>
#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/application.h"
#include "ui/controls/path_dialog.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/done_dialog.h"
#include "ui/dialogs/duplicate_dialog.h"
#include "ui/dialogs/exif_dialog.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/dialogs/progress_dialog.h"
#include "ui/dialogs/skin_loader_dialog.h"
#include "ui/dialogs/skin_property_dialog.h"
#include "ui/controls/skin_combo_box.h"
#include "ui/pages/config_page.h"
#include "ui/pages/frame_page.h"
#include "ui/pages/output_page.h"
#include "ui/pages/signature_page.h"
#include "ui/preview/preview_dialog.h"
#include "ui/file_list.h"
#include "ui/main_window.h"
#include "ui/property_sheet.h"
#include "ui/ui_text.h"

namespace {

QString g_folder;
QString g_language;
bool g_ok = true;

void Save(QWidget& window, const char* name) {
    window.show();
    // Some windows fill in the background (the folder tree): give them a moment.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString file = QDir(g_folder).filePath(QStringLiteral("%1-%2.png").arg(QString::fromLatin1(name), g_language));
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", file.toLocal8Bit().constData());
    g_ok = g_ok && saved;
}

// An option page as the sheet shows it, tabs included.
void SavePage(km::ui::MainWindow& window, km::ui::PageIndex index, const char* name) {
    window.Sheet().setCurrentIndex(index);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    Save(window.Sheet(), (std::string("page-") + name).c_str());
}

// The frame page with a skin chosen, its opened skin list, its properties window and the
// catalogue loader as it rebuilds.
void SaveFramePage(km::ui::MainWindow& window) {
    auto* page = static_cast<km::ui::FramePage*>(window.Sheet().Page(km::ui::kFramePage));
    auto* list = page->Control<km::ui::SkinComboBox>(km::ui::FramePage::kSkinList);
    // A frame that shows well around the photo.
    const auto& skins = window.Catalogue().skins;
    for (std::size_t i = 0; i < skins.size(); ++i)
        if (skins[i].definitionPath.filename() == "metal_brushed.ini") list->setCurrentIndex(static_cast<int>(i));
    SavePage(window, km::ui::kFramePage, "frame");
    list->showPopup();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    Save(*list->view()->window(), "skin-list");
    list->hidePopup();
    {
        km::ui::SkinPropertyDialog properties(&window, window, *list, [] { return false; });
        Save(properties, "skin-properties");
    }
    {
        km::ui::SkinLoaderDialog loader(&window, window.ProgramFolder() / "skin");
        loader.findChild<QProgressBar*>()->setValue(45);
        // Grabbed unshown: showing it would start the rebuild.
        const QString file = QDir(g_folder).filePath(QStringLiteral("skin-loader-%1.png").arg(g_language));
        loader.adjustSize();
        const bool saved = loader.grab().save(file);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", file.toLocal8Bit().constData());
        g_ok = g_ok && saved;
    }
}

// The window a button of a page opens, as the user sees it, then closed with Cancel.
// The modal window that open shows, saved and closed.
void SaveModalOpenedBy(QObject* context, const std::function<void()>& open, const char* name) {
    QTimer::singleShot(300, context, [name] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            std::printf("FAILED no window for %s\n", name);
            g_ok = false;
            return;
        }
        Save(*modal, name);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    open();
}

void SaveWindowOf(QPushButton* button, const char* name) {
    SaveModalOpenedBy(button, [button] { button->click(); }, name);
}

// The file list's right-click menu.
void SaveListMenu(km::ui::MainWindow& window) {
    QTimer::singleShot(300, &window, [] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) {
            std::printf("FAILED no menu for list-menu\n");
            g_ok = false;
            return;
        }
        Save(*popup, "list-menu");
        popup->close();
    });
    QWidget* viewport = window.List().viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(viewport, &event);
}

// The output, configuration and help pages, and the windows of their buttons.
void SaveOutputConfigHelp(km::ui::MainWindow& window) {
    using km::ui::ConfigPage;
    using km::ui::OutputPage;
    {
        // Renaming and the HTML page in use, so their controls show enabled.
        km::engine::ConversionOptions& options = window.Options();
        options.renameFiles = 1;
        options.generateHtml = 1;
        options.setDpi = 1;
        options.dpiChoice = 4;
        window.RunFillStep();
    }
    SavePage(window, km::ui::kOutputPage, "output");
    auto* output = static_cast<OutputPage*>(window.Sheet().Page(km::ui::kOutputPage));
    output->Control<QRadioButton>(OutputPage::kSaveHereRadio)->click();
    SaveWindowOf(output->Control<QPushButton>(OutputPage::kBrowseButton), "output-folder");
    SavePage(window, km::ui::kConfigPage, "config");
    auto* config = static_cast<ConfigPage*>(window.Sheet().Page(km::ui::kConfigPage));
    SaveWindowOf(config->Control<QPushButton>(ConfigPage::kChangeTitleButton), "preset-title");
    SaveWindowOf(config->Control<QPushButton>(ConfigPage::kExportButton), "config-export");
    SavePage(window, km::ui::kHelpPage, "help");
}

// The progress window in the middle of a run: a job that reports and then waits to be released.
void SaveProgress(km::ui::MainWindow& owner) {
    km::engine::RunState run;
    std::atomic<bool> release{false};
    km::ui::ProgressDialog progress(&owner, km::ui::ProgressDialog::Mode::Convert, run,
                                    [&release](km::engine::RunObserver& observer) {
                                        observer.SetResultName(1, "work-0002.jpg");
                                        observer.SetPosition({1, 3, 33});
                                        observer.SetFileProgress(1, 60);
                                        observer.SetRunProgress(33);
                                        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                        observer.RunFinished();
                                    });
    QTimer::singleShot(300, &progress, [&] {
        Save(progress, "progress");
        release = true;
    });
    progress.Run();
}

// The preview window over a framed photo with an image and a text mark outlined for dragging,
// then each of its quick pages.
void SavePreview(km::ui::MainWindow& window) {
    km::engine::ConversionOptions& options = window.Options();
    const auto& skins = window.Catalogue().skins;
    for (std::size_t i = 0; i < skins.size(); ++i) {
        if (skins[i].definitionPath.filename() != "metal_brushed.ini") continue;
        options.frameIndex = static_cast<int>(i);
        options.frameFile = skins[i].definitionPath.string();
    }
    options.resizeEnabled = 1;
    options.resizeLength = 560;
    options.marks[0].markPosition = 8;  // Bottom Right, a small picture of the photo
    options.imageMarkWidth[0] = options.imageMarkHeight[0] = 30;
    options.marks[0].markOffsetX = options.marks[0].markOffsetY = -40;
    options.marks[1].markPosition = 6;  // Bottom Left
    options.marks[1].markOffsetX = 40;
    options.marks[1].markOffsetY = -40;
    options.marks[1].markColor = 0xFFFFFF;
    window.RunFillStep();
    window.AppSettings().preview.quickPage = 0;
    if (window.RenderPreview(0) != km::engine::ConvertResult::Converted) {
        std::printf("FAILED preview rendering\n");
        g_ok = false;
        return;
    }
    km::ui::PreviewDialog preview(window, 0);
    Save(preview, "preview");
    const char* pages[] = {"quick-frame", "quick-color", "quick-text", "quick-option"};
    for (int i = 0; i < 4; ++i) {
        preview.QuickSheet()->setCurrentIndex(i);
        Save(preview, pages[i]);  // the whole window: the band's layout shows with the page
    }
    preview.hide();
}

// A window the program opens without being asked (a warning at start, a question) waits for a
// click nobody gives under the virtual display. The windows opened here on purpose close within
// a second; one still up after this long fails the run and says what it shows.
constexpr int kModalLimitMs = 15000;
// Everything together takes well under a minute; past this the run is stuck somewhere.
constexpr int kRunLimitSeconds = 300;

[[noreturn]] void GiveUp(const std::string& why) {
    std::fprintf(stderr, "FAILED %s\n", why.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(3);
}

void WatchForUnansweredWindows(QObject* owner) {
    auto* timer = new QTimer(owner);
    auto* shownFor = new QElapsedTimer;
    auto* seen = new QPointer<QWidget>;
    QObject::connect(timer, &QTimer::timeout, [shownFor, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != seen->data()) {
            *seen = modal;
            shownFor->start();
            return;
        }
        if (!modal || shownFor->elapsed() < kModalLimitMs) return;
        QString text = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) text += QStringLiteral(": ") + box->text();
        GiveUp("nobody answers the window \"" + text.toStdString() + "\" (" + modal->metaObject()->className() + ")");
    });
    timer->start(250);
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(kRunLimitSeconds));
        GiveUp("the run took longer than " + std::to_string(kRunLimitSeconds) + " s");
    }).detach();
}

// The message box that run opens (at once or a little later), saved and answered.
void SaveMessageBoxOf(QObject* context, const std::function<void()>& run, const char* name) {
    bool saved = false;
    QTimer poll(context);
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&saved, name] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || saved) return;
        saved = true;
        Save(*box, name);
        box->accept();
    });
    poll.start();
    run();
    QElapsedTimer waited;
    waited.start();
    while (!saved && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!saved) {
        std::printf("FAILED no message for %s\n", name);
        g_ok = false;
    }
}

// What a mark cannot keep is refused where it is typed; marks left out end a conversion with
// their list instead of the finished message.
void SaveMarkMessages(km::ui::MainWindow& window, const QString& outputFolder) {
    km::engine::ConversionOptions& options = window.Options();
    const km::platform::UiLanguage language = km::platform::CurrentUiLanguage();
    options.markEnabled[0] = options.markEnabled[1] = 1;
    options.marks[1].markTextClass = 0;
    options.marks[0].SetSourceText((std::filesystem::path(km::ui::ToUtf8(outputFolder)) / "фото" / "logo.png").string(),
                                   language);
    options.folderMode = 2;
    options.outputPath = km::ui::ToUtf8(outputFolder);
    window.RunFillStep();
    auto* page = static_cast<km::ui::SignaturePage*>(window.Sheet().Page(km::ui::kSignaturePage));
    auto* text = page->Control<QLineEdit>(km::ui::SignaturePage::kTextEdit);
    text->clear();
    SaveMessageBoxOf(&window, [text] { text->insert(QString(260, QChar(0xC11C))); }, "mark-text-refused");
    SaveMessageBoxOf(&window, [&window] { window.Convert(); }, "convert-warnings");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    km::ui::SetUpApplication(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvamiron-screenshots OUTPUT_FOLDER PHOTO...\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);
    g_language = km::ui::IsKorean() ? QStringLiteral("ko") : QStringLiteral("en");
    WatchForUnansweredWindows(&app);

    auto store = km::platform::Registry::OpenInMemory();
    km::ui::StartUp startUp;
    startUp.programFolder = km::platform::ProgramFolder();
    startUp.settingsStore = store.get();
    for (int i = 2; i < argc; ++i) startUp.commandLineFiles.emplace_back(argv[i]);
    km::ui::MainWindow window(startUp);
    if (!window.Start()) return 1;
    window.List().selectRow(0);
    Save(window, "main");
    SaveListMenu(window);
    SavePage(window, km::ui::kResizePage, "resize");
    SaveFramePage(window);
    SavePage(window, km::ui::kEffectPage, "effect");
    {
        // The signature page with an image mark and a text mark in use.
        km::engine::ConversionOptions& options = window.Options();
        options.markEnabled[0] = options.markEnabled[1] = 1;
        const km::platform::UiLanguage language = km::platform::CurrentUiLanguage();
        options.marks[0].SetSourceText(startUp.commandLineFiles.back().string(), language);
        options.marks[1].SetSourceText("[E1] [E2]", language);
        options.marks[1].markShadow = 1;
        window.RunFillStep();
        SavePage(window, km::ui::kSignaturePage, "signature");
        SavePreview(window);
    }
    SaveOutputConfigHelp(window);
    {
        QTemporaryDir output;
        SaveMarkMessages(window, output.path());
    }
    window.Sheet().setCurrentIndex(km::ui::kFramePage);
    SaveProgress(window);
    {
        km::ui::DuplicateDialog duplicate(&window,
                                          km::ui::IsKorean() ? QStringLiteral("이 폴더에 이미 work-0001.jpg 파일이 있습니다.")
                                                             : QStringLiteral("Already there is work-0001.jpg file on this folder."),
                                          true);
        Save(duplicate, "duplicate");
    }
    {
        km::ui::ExifDialog exif(&window, window.List(), 0);
        Save(exif, "exif");
    }
    {
        km::ui::DoneDialog done(&window);
        Save(done, "done");
    }
    {
        km::ui::HelpDialog help(km::ui::HelpTopic::Placeholders, &window);
        Save(help, "help-placeholders");
    }
    {
        km::ui::HelpDialog help(km::ui::HelpTopic::SubFolder, &window);
        Save(help, "help-subfolder");
    }
    {
        km::ui::AboutDialog about(&window);
        Save(about, "about");
    }
    {
        km::ui::PathDialog picker(&window, km::ui::IsKorean() ? QStringLiteral("폴더 추가") : QStringLiteral("Adding Folder"),
                                  QString(), QDir::currentPath());
        Save(picker, "folder");
    }
    SaveModalOpenedBy(&window, [&window] { window.LoadFile(); }, "load-file");
    window.hide();
    return g_ok ? 0 : 1;
}
