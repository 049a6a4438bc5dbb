/*
 * Runs a Job on a worker thread while a modal window shows what it reports. The Observer is called
 * on the worker and turns each report into a queued call on the dialog, so widgets change only on
 * the user-interface thread. The duplicate question is the one report the worker blocks on; it
 * waits on a shared PendingAnswer that the user-interface thread fills in. showEvent starts the
 * worker once, from a timer. The worker's end, or RunFinished, queues done(0), which ends exec in
 * Run. Join then closes off further questions and answers any open one with Cancel before joining
 * the thread.
 */
#include "ui/dialogs/progress_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <condition_variable>
#include <mutex>

#include "engine/engine_texts.h"
#include "engine/run_wording.h"
#include "ui/dialogs/duplicate_dialog.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {
constexpr int kStartDelayMs = 10;
constexpr int kWidthPx = 360;
}  // namespace

// The worker's one question: it waits here until the user-interface thread has an answer or
// the window gives up on it.
struct ProgressDialog::PendingAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    bool ready = false;
    engine::DuplicateDecision decision = engine::DuplicateDecision::Cancel;

    // Only the first answer counts. A later Give, such as Join's Cancel after the user has
    // answered, changes nothing.
    void Give(engine::DuplicateDecision answer) {
        {
            const std::lock_guard lock(mutex);
            if (ready) return;
            decision = answer;
            ready = true;
        }
        answered.notify_all();
    }
    engine::DuplicateDecision Wait() {
        std::unique_lock lock(mutex);
        // The predicate also covers an answer given before the worker got here, and spurious
        // wake-ups.
        answered.wait(lock, [this] { return ready; });
        return decision;
    }
};

// Runs on the worker: every report becomes a queued call on the user-interface thread, so the
// worker never waits for painting.
class ProgressDialog::Observer final : public engine::RunObserver {
public:
    explicit Observer(ProgressDialog* dialog) : dialog_(dialog) {}

    void SetFileProgress(int, int percent) override {
        // The file index is dropped; the bar shows only the percentage, which the lambda copies so
        // the queued call does not depend on the worker's stack.
        Post([d = dialog_, percent] { d->fileBar_->setValue(percent); });
    }
    void SetRunProgress(int percent) override {
        Post([d = dialog_, percent] { d->runBar_->setValue(percent); });
    }
    void SetResultName(int, std::string_view name) override {
        Post([d = dialog_, text = ToQString(name)] { d->nameLabel_->setText(text); });
    }
    void SetPosition(const engine::RunPosition& position) override {
        Post([d = dialog_, text = ToQString(engine::CounterText(position))] { d->counterLabel_->setText(text); });
    }
    void SetCaptionPercent(std::optional<int> percent) override {
        Post([d = dialog_, text = ToQString(engine::CaptionText(percent))] {
            // owner_ is a QPointer, so a main window that is already gone is skipped rather than
            // touched.
            if (d->owner_) d->owner_->setWindowTitle(text);
        });
    }
    engine::DuplicateDecision AskDuplicate(const engine::DuplicateQuestion& asked) override {
        // The answer is shared by the worker, pending_ and the queued call, so it lives until the
        // last of them lets go.
        auto pending = std::make_shared<PendingAnswer>();
        {
            const std::lock_guard lock(dialog_->pendingMutex_);
            // This check and the store of pending_ share pendingMutex_ with Join. Either the
            // question is registered before Join, and Join cancels it, or it sees abandoned_ and
            // gets Cancel at once.
            if (dialog_->abandoned_) return engine::DuplicateDecision::Cancel;
            dialog_->pending_ = pending;
        }
        Post([d = dialog_, pending, text = ToQString(engine::DuplicateQuestionText(asked)), next = asked.nextNumberAllowed] {
            // When Join has already answered Cancel before this queued call runs, no question
            // window is opened.
            if (pending->ready) return;
            DuplicateDialog question(d, text, next);
            question.setObjectName(QStringLiteral("130"));
            // If Cancel arrived while the question was open, Give ignores the user's late answer.
            pending->Give(question.Ask());
        });
        return pending->Wait();
    }
    void Warning(const engine::RunWarning& warning) override {
        // Queued like everything else, so all are in before the window closes.
        Post([d = dialog_, warning] { d->warnings_.push_back(warning); });
    }
    void RunFinished() override {
        // done(0) ends the exec in Run; the worker also queues done(0) when the job returns, in
        // case RunFinished is never called.
        Post([d = dialog_] { d->done(0); });
    }

private:
    template <typename F>
    void Post(F&& call) {
        // A queued call runs later in the dialog's thread event loop, in the order posted, so
        // warnings queued before done(0) are stored before exec returns.
        QMetaObject::invokeMethod(dialog_, std::forward<F>(call), Qt::QueuedConnection);
    }
    ProgressDialog* dialog_;
};

ProgressDialog::ProgressDialog(QWidget* owner, Mode mode, engine::RunState& run, Job job)
    : QDialog(owner),
      mode_(mode),
      run_(run),
      job_(std::move(job)),
      owner_(owner),
      observer_(std::make_unique<Observer>(this)) {
    setObjectName(QStringLiteral("131"));
    setWindowTitle(Tr(mode == Mode::Convert ? engine::kTextConvertingFiles : engine::kTextPreparingPreview));
    // The flags leave only a title and a close button, with no minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);
    const auto bar = [this](const char* id) {
        auto* b = new QProgressBar(this);
        b->setObjectName(QString::fromLatin1(id));
        b->setRange(0, 100);
        b->setValue(0);
        b->setTextVisible(false);
        b->setFixedHeight(16);
        return b;
    };
    const auto label = [this](const char* id) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(id));
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    nameLabel_ = label("1015");
    fileBar_ = bar("1013");
    counterLabel_ = label("1016");
    runBar_ = bar("1014");
    layout->addWidget(nameLabel_);
    layout->addWidget(fileBar_);
    layout->addWidget(counterLabel_);
    layout->addWidget(runBar_);
    cancel_ = new QPushButton(Tr(engine::kTextCancelButton), this);
    cancel_->setObjectName(QStringLiteral("1"));
    cancel_->setAutoDefault(false);
    cancel_->setMinimumWidth(90);
    connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::reject);
    layout->addSpacing(4);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    // Preview renders a single result, so only the name and the file bar stay visible.
    if (mode == Mode::Preview) {
        runBar_->hide();
        counterLabel_->hide();
    }
    setFixedWidth(kWidthPx);
    adjustSize();
    if (owner) {
        // Centred over the main window.
        const QRect over = owner->frameGeometry();
        // The window is centred on the owner's frame: for an owner 800 px wide at x 100 and this
        // 360 px window, x is 100 + (800 − 360) / 2 = 320.
        move(over.x() + (over.width() - width()) / 2, over.y() + (over.height() - height()) / 2);
    }
}

ProgressDialog::~ProgressDialog() {
    // Asking the running job to stop first keeps Join from waiting for a whole run.
    if (worker_.joinable()) run_.cancelRequested = 1;
    Join();
}

int ProgressDialog::Run() {
    const int result = exec();
    // Join makes sure the worker has ended before the caller reads Warnings or the run state.
    Join();
    return result;
}

void ProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Without started_, showing the window again would start a second worker on the same
    // std::thread.
    if (started_) return;
    started_ = true;
    // Started from a timer so that the window is painted before the work begins.
    QTimer::singleShot(kStartDelayMs, this, [this] { StartWorker(); });
}

void ProgressDialog::StartWorker() {
    // Both flags are reset so that a cancel or Join from an earlier run does not stop this one.
    run_.cancelRequested = 0;
    abandoned_ = false;
    worker_ = std::thread([this] {
        job_(*observer_);
        // Whatever the job reported, the window closes once the worker is done.
        QMetaObject::invokeMethod(this, [this] { done(0); }, Qt::QueuedConnection);
    });
}

// A worker still waiting for an answer is told Cancel, so waiting for it can never hang.
void ProgressDialog::Join() {
    {
        const std::lock_guard lock(pendingMutex_);
        abandoned_ = true;
        if (pending_) pending_->Give(engine::DuplicateDecision::Cancel);
    }
    if (worker_.joinable()) worker_.join();
}

// QDialog sends the close button and Escape to reject() as well. Here these only raise the flag,
// so the window stays until the worker ends.
void ProgressDialog::reject() { run_.cancelRequested = 1; }

void ProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Escape, Return and Enter are dropped, so keys neither cancel nor press Cancel; the button
    // also has autoDefault off.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

}  // namespace km::ui
