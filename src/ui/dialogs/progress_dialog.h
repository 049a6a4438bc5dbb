// The progress window of a batch run (convert mode) or of the preview's rendering (preview
// mode). It starts the engine's work on a worker thread once it is on screen, shows what the
// worker reports, answers the duplicate question on the user-interface thread while the worker
// waits, and closes when the worker says the run is over. Cancel only asks the worker to stop.
#pragma once
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/run_observer.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace km::ui {

class ProgressDialog : public QDialog {
public:
    enum class Mode { Preview = 0, Convert = 1 };
    /// The engine's work; runs on the worker thread and reports through the observer.
    using Job = std::function<void(engine::RunObserver& observer)>;

    /// owner: the main window, whose caption the run updates.
    ProgressDialog(QWidget* owner, Mode mode, engine::RunState& run, Job job);
    ~ProgressDialog() override;

    /// Shows the window modally until the work is over; the worker has ended when it returns.
    int Run();

    /// Cancel: the worker stops at its next check; the window stays until it has.
    void reject() override;

    /// The run's warnings (marks left out), in the order told; whole once Run has returned.
    const std::vector<engine::RunWarning>& Warnings() const { return warnings_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Observer;
    struct PendingAnswer;
    void StartWorker();
    void Join();

    Mode mode_;
    engine::RunState& run_;
    Job job_;
    QPointer<QWidget> owner_;
    std::unique_ptr<Observer> observer_;
    std::thread worker_;
    bool started_ = false;
    std::mutex pendingMutex_;
    std::shared_ptr<PendingAnswer> pending_;  // the duplicate question being asked, if any
    bool abandoned_ = false;                  // no more questions: the window is going
    std::vector<engine::RunWarning> warnings_;

    QProgressBar* fileBar_;
    QProgressBar* runBar_;
    QLabel* nameLabel_;
    QLabel* counterLabel_;
    QPushButton* cancel_;
};

}  // namespace km::ui
