// Test support for the windows: a program folder of its own (one skin, the banner), a settings
// store in memory, and answers to modal dialogs given from a timer as a user would give them.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/registry.h"
#include "platform/ui_language.h"
#include "support/pictures.h"
#include "support/temp_folder.h"
#include "ui/main_window.h"

namespace km::ui::test {

/// The parent of every answer still waiting; the test main drops them when a test ends, so no
/// answer outlives the test whose locals it writes to.
QObject& PendingAnswers();

/// Calls answer with each new active modal window until it returns true (answered), for at most
/// timeoutMs. Returns a flag that is set once it has answered.
inline std::shared_ptr<bool> WhenModal(std::function<bool(QWidget*)> answer, int timeoutMs = 20000) {
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(&PendingAnswers());
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, answered, started, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if ((modal && answer(modal)) || started->elapsed() > timeoutMs) {
            *answered = modal != nullptr;
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return answered;
}

/// Clicks the button with that object name in the active modal window of that object name
/// (any window when windowName is empty); records the window's texts first when asked.
inline std::shared_ptr<bool> ClickInModal(const QString& windowName, const QString& buttonName,
                                          std::function<void(QWidget*)> look = {}) {
    return WhenModal([=](QWidget* modal) {
        if (!windowName.isEmpty() && modal->objectName() != windowName) return false;
        auto* button = modal->findChild<QPushButton*>(buttonName);
        if (!button || !button->isVisible()) return false;
        if (look) look(modal);
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    });
}

/// Presses Tab where the focus is until it reaches target: the number of presses, or -1 when
/// limit presses never got there.
inline int TabsToReach(const QWidget* target, int limit = 80) {
    for (int presses = 1; presses <= limit; ++presses) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) return -1;
        QTest::keyClick(focused, Qt::Key_Tab);
        if (QApplication::focusWidget() == target) return presses;
    }
    return -1;
}

/// The Alt keys that more than one shown push button of window uses, with those buttons' texts.
inline QStringList SharedMnemonics(const QWidget* window) {
    std::map<QKeySequence, QStringList> users;
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window)) continue;
        const QKeySequence keys = QKeySequence::mnemonic(button->text());
        if (!keys.isEmpty()) users[keys] << button->text();
    }
    QStringList shared;
    for (const auto& [keys, texts] : users)
        if (texts.size() > 1) shared << keys.toString() + ": " + texts.join(", ");
    return shared;
}

/// Closes every message box that appears with OK, keeping their texts.
class MessageBoxes {
public:
    MessageBoxes();
    ~MessageBoxes();
    QStringList texts;

private:
    QTimer timer_;
};

/// Takes the addresses the desktop would open (QDesktopServices::setUrlHandler).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};

class UiTest : public ::testing::Test {
protected:
    UiTest();
    ~UiTest() override;

    const std::filesystem::path& Program() const { return program_; }
    /// A photo file below the test's temporary folder (JPEG, or by extension PNG / BMP).
    std::filesystem::path Photo(const std::string& name, int width = 64, int height = 48);
    std::unique_ptr<MainWindow> StartWindow(std::vector<std::filesystem::path> files = {});

    km::test::TempFolder temp_;
    std::filesystem::path program_;
    std::unique_ptr<platform::Registry> store_ = platform::Registry::OpenInMemory();
};

}  // namespace km::ui::test
