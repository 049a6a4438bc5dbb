// Rebuilds the skin catalogue on a worker thread with a progress bar, while the main window
// waits unseen. Cancel stops the rebuild; the program then ends.
#pragma once
#include <QDialog>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "skins/skin_catalogue.h"

class QProgressBar;

namespace km::ui {

class SkinLoaderDialog : public QDialog {
public:
    SkinLoaderDialog(QWidget* parent, const std::filesystem::path& skinFolder);
    ~SkinLoaderDialog() override;

    /// The rebuilt catalogue, or nothing when the user cancelled.
    std::optional<skins::SkinCatalogue> Run();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::filesystem::path skinFolder_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    skins::RebuildResult result_;
    QProgressBar* bar_;
    bool started_ = false;
};

}  // namespace km::ui
