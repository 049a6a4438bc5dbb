/*
 * Shows a progress window centred on the primary screen and, once it is shown, rebuilds the skin
 * catalogue from skinFolder_ on a worker thread. The worker posts each percentage to the bar
 * through queued calls and polls cancel_ through the rebuild callbacks. When it finishes, it
 * stores the RebuildResult and queues done(0). Run waits in exec, joins the worker, and then hands
 * back the catalogue unless a cancel was asked for or the rebuild reported Cancelled.
 */
#include "ui/dialogs/skin_loader_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/image_io.h"
#include "skins/skin_catalogue_texts.h"
#include "ui/ui_text.h"

namespace km::ui {


SkinLoaderDialog::SkinLoaderDialog(QWidget* parent, const std::filesystem::path& skinFolder)
    : QDialog(parent), skinFolder_(skinFolder) {
    setObjectName(QStringLiteral("146"));
    setWindowTitle(Tr(skins::kTextLoaderCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr(skins::kTextLoaderMessage), this));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("1099"));
    bar_->setRange(0, 100);
    layout->addWidget(bar_);
    auto* cancel = new QPushButton(Tr(skins::kTextLoaderCancel), this);
    cancel->setObjectName(QStringLiteral("2"));
    connect(cancel, &QPushButton::clicked, this, &SkinLoaderDialog::reject);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    setMinimumWidth(340);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The window is centred in the screen's available area, since the main window is not shown
        // yet.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

SkinLoaderDialog::~SkinLoaderDialog() {
    // Raising cancel_ first lets the rebuild stop at its next check instead of running to the end
    // before the join.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

std::optional<skins::SkinCatalogue> SkinLoaderDialog::Run() {
    exec();
    // The join comes after exec, so result_ is fully written by the worker before it is read here.
    if (worker_.joinable()) worker_.join();
    // Cancel ends the program even when the rebuild finished before it saw the request.
    if (cancel_ || result_.status == skins::RebuildStatus::Cancelled) return std::nullopt;
    return std::move(result_.catalogue);
}

void SkinLoaderDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_) return;
    started_ = true;
    // The zero-delay timer starts the worker after the show event has been handled, so the window
    // can be painted first.
    QTimer::singleShot(0, this, [this] {
        worker_ = std::thread([this] {
            skins::RebuildCallbacks callbacks;
            callbacks.progress = [this](int percent) {
                // Percentages are queued to the user-interface thread; the bar is never touched
                // from the worker.
                QMetaObject::invokeMethod(this, [this, percent] { bar_->setValue(percent); }, Qt::QueuedConnection);
            };
            // cancel_ is atomic because reject and the destructor write it on the user-interface
            // thread while the worker reads it here.
            callbacks.cancelRequested = [this] { return cancel_.load(); };
            const skins::ThumbnailEncoder encoder = [](imaging::PhotoBuffer& picture,
                                                       const std::filesystem::path& path, int quality) {
                // Thumbnails are written through the engine's result-image saver at the quality
                // the rebuild asks for.
                return engine::SaveResultImage(picture, path, 0, quality);
            };
            result_ = skins::RebuildSkinCatalogue(skinFolder_, platform::CurrentUiLanguage(), encoder, callbacks);
            // Posted whether the rebuild finished or stopped on cancel, so exec in Run always
            // ends.
            QMetaObject::invokeMethod(this, [this] { done(0); }, Qt::QueuedConnection);
        });
    });
}

// The window closes when the worker has seen the request and stopped.
void SkinLoaderDialog::reject() { cancel_ = true; }

}  // namespace km::ui
