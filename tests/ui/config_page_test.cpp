/*
 * Drives the configuration page through its buttons as a user would: saving, retitling and loading
 * preset slots, exporting and importing whole configurations as .reg files, and reporting imported
 * values outside their range. An Answers object, made before the clicks, answers every modal
 * window from queues the test fills and records what each one said. The fixture builds the page on
 * a fake host whose counters, readSteps and fillSteps, show when the page read or refilled the
 * options. Settings go to the fixture's store, and Stored reads a slot back to check what a
 * command wrote.
 */
#include "ui/pages/config_page.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <deque>
#include <fstream>
#include <sstream>

#include "settings/app_settings.h"
#include "settings/preset_commands.h"
#include "settings/settings_store.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/preset_title_dialog.h"
#include "ui/page_fixture.h"

namespace km::ui::test {
namespace {

using P = ConfigPage;

// Answers every window the page opens, in order, as a user would, and keeps what they said.
class Answers {
public:
    // Each question, meaning a box with a Yes button, takes the front entry; with the queue empty
    // the answer is No, so an unplanned question never saves or loads anything.
    std::deque<QMessageBox::StandardButton> buttons;  // for questions; plain messages get OK
    std::deque<QString> titles;                       // typed into the title window, then OK
    std::deque<QString> files;                        // chosen in the file dialogs; "" cancels
    // Every message box shown, question or not, adds its text and caption here in order; most
    // checks compare these lists whole.
    QStringList texts, captions;
    // Counts the file dialogs opened, so a test can show that a command stopped before asking for
    // a file.
    int fileDialogs = 0;

    // Polls every 5 ms; the timer keeps firing inside the nested event loop of a modal window, so
    // a Click returns only after Answer has closed each window the command opened.
    Answers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }

private:
    void Answer() {
        // Only a modal window already shown is answered; between windows, or before one becomes
        // visible, the tick does nothing and the next one tries again.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            texts << box->text();
            captions << box->windowTitle();
            // A box without a Yes button keeps answer at Ok, so its Ok button is the one clicked.
            const bool question = box->button(QMessageBox::Yes) != nullptr;
            QMessageBox::StandardButton answer = QMessageBox::Ok;
            if (question) {
                answer = buttons.empty() ? QMessageBox::No : buttons.front();
                if (!buttons.empty()) buttons.pop_front();
            }
            box->button(answer)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            ++fileDialogs;
            // An empty entry, or an empty queue, cancels the dialog.
            const QString file = files.empty() ? QString() : files.front();
            if (!files.empty()) files.pop_front();
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept();
            }
        } else if (modal->objectName() == QStringLiteral("144")) {
            auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("1088"));
            // With no title queued the other button is pressed, which the tests use as Cancel, so
            // the slot's title stays as it was.
            if (titles.empty()) {
                modal->findChild<QPushButton*>(QStringLiteral("2"))->click();
                return;
            }
            edit->setText(titles.front());
            titles.pop_front();
            // Queued: a refused title opens a warning, which this timer must be free to answer.
            QMetaObject::invokeMethod(modal->findChild<QPushButton*>(QStringLiteral("1")), &QPushButton::click,
                                      Qt::QueuedConnection);
        }
    }
    // Lives as long as the Answers object, so answering stops when the test's Answers goes out of
    // scope.
    QTimer timer_;
};

class ConfigPageTest : public PageTest {
protected:
    // Each test starts from the program's defaults, with the page already showing them.
    ConfigPageTest() {
        host.options = Defaults(Program());
        page.FillFrom(host.options);
    }
    void Click(int id) { QTest::mouseClick(page.Control<QPushButton>(id), Qt::LeftButton); }
    // Sets the list and host.app.lastPreset together, so the page's commands act on this slot
    // without waiting for a read step; list index 1 is the store's slot 2, shown as PRESET #2.
    void Choose(int slot) {
        page.Control<QComboBox>(P::kPresetList)->setCurrentIndex(slot);
        host.app.lastPreset = slot;
    }
    // Reads a store slot over fresh defaults; a failed load fails the test, and the defaults are
    // then what comes back.
    engine::ConversionOptions Stored(int slot) {
        engine::ConversionOptions options = Defaults(Program());
        EXPECT_TRUE(settings::LoadSettingsSet(*store_, slot, options, Program(), platform::UiLanguage::English));
        return options;
    }
    QComboBox& List() { return *page.Control<QComboBox>(P::kPresetList); }

    ConfigPage page{host};
};

// Store slots count from 1 and list entries from 0: the title written to slot 3 shows at index 2,
// and an untitled slot shows PRESET #n with n its store slot, so index 29 is PRESET #30.
TEST_F(ConfigPageTest, ListsThirtySlotsByTitleAndSelectsTheLastPreset) {
    ASSERT_TRUE(settings::WritePresetTitle(*store_, 3, "Beach \"sun\""));
    host.app.lastPreset = 2;
    page.FillFrom(host.options);
    const QStringList items = Items(List());
    ASSERT_EQ(items.size(), 30);
    EXPECT_EQ(items[0], QStringLiteral("PRESET #1"));
    EXPECT_EQ(items[2], QStringLiteral("Beach \"sun\""));
    EXPECT_EQ(items[29], QStringLiteral("PRESET #30"));
    EXPECT_EQ(List().currentIndex(), 2);

    // Refilling keeps the last preset; only a choice by the user changes it.
    page.FillFrom(host.options);
    EXPECT_EQ(host.app.lastPreset, 2);
    // activated is the signal for a user's choice and updates lastPreset at once; setCurrentIndex
    // alone changes it only when ReadInto runs, and ReadInto copies nothing into the conversion
    // options.
    List().activated(5);
    EXPECT_EQ(host.app.lastPreset, 5);
    List().setCurrentIndex(7);
    engine::ConversionOptions untouched = host.options;
    page.ReadInto(untouched);
    EXPECT_EQ(host.app.lastPreset, 7);
    EXPECT_EQ(untouched, host.options);
}

// Save writes the host's options to the chosen slot after a read step, the title window renames
// the slot without touching its values, and Load asks first, with only Yes copying the slot into
// the host options and refilling once.
TEST_F(ConfigPageTest, SlotSavedRetitledAndLoaded) {
    Answers answers;
    Choose(1);
    host.options.resizeLength = 800;
    host.options.jpegQuality = 77;
    // Choose(1) picked list index 1, so the question names PRESET #2 and the values land in store
    // slot 2.
    answers.buttons = {QMessageBox::Yes};
    Click(P::kSaveButton);
    EXPECT_EQ(answers.captions, QStringList{"Save Configuration"});
    EXPECT_EQ(answers.texts, QStringList{"Do you want to save current configuration to [PRESET #2] slot?"});
    EXPECT_EQ(host.readSteps, 1) << "the pages are read before saving";
    EXPECT_EQ(Stored(2).resizeLength, 800);

    // An empty title is refused and the window stays open for another one.
    answers.texts.clear();
    // The empty title brings a warning that Answers acknowledges; the title window stays open and
    // takes Trip next.
    answers.titles = {QString(), QStringLiteral("Trip")};
    Click(P::kChangeTitleButton);
    EXPECT_EQ(answers.texts, QStringList{"Please insert the title of PRESET slot."});
    EXPECT_EQ(List().itemText(1), QStringLiteral("Trip"));
    EXPECT_EQ(List().currentIndex(), 1);
    EXPECT_EQ(settings::ReadPresetTitle(*store_, 2), "Trip");
    EXPECT_EQ(Stored(2).jpegQuality, 77) << "a new title keeps the slot's values";

    // Saving again keeps the title; Cancel in the title window changes nothing.
    answers.buttons = {QMessageBox::Yes};
    Click(P::kSaveButton);
    // No title is queued now, so this title window is cancelled.
    Click(P::kChangeTitleButton);
    EXPECT_EQ(settings::ReadPresetTitle(*store_, 2), "Trip");

    answers.texts.clear();
    answers.captions.clear();
    host.options.resizeLength = 100;
    const int fills = host.fillSteps;
    // fills is taken before both loads: No adds no fill step and Yes adds one, so the count rises
    // by exactly one.
    answers.buttons = {QMessageBox::No};
    Click(P::kLoadButton);
    EXPECT_EQ(host.options.resizeLength, 100) << "No loads nothing";
    answers.buttons = {QMessageBox::Yes};
    Click(P::kLoadButton);
    EXPECT_EQ(answers.texts, QStringList({"Do you want to load [Trip] slot?", "Do you want to load [Trip] slot?"}));
    EXPECT_EQ(answers.captions, QStringList({"Load Configuration", "Load Configuration"}));
    EXPECT_EQ(host.options.resizeLength, 800);
    EXPECT_EQ(host.options.jpegQuality, 77);
    EXPECT_EQ(host.fillSteps, fills + 1);
}

// A slot never touched leaves the options alone; one with only a title applies the defaults.
TEST_F(ConfigPageTest, LoadingAnEmptySlotWarns) {
    // Each case answers the load question Yes, and the second text is the empty-slot warning,
    // shown alike for the untouched slot and the one with only a title.
    Answers answers;
    ASSERT_TRUE(settings::WritePresetTitle(*store_, 6, "Only a title"));
    // Refilled so the list shows the new title before the cases choose their slots.
    page.FillFrom(host.options);
    // List index 4 is store slot 5, never written; index 5 is store slot 6, titled above, and
    // loading it leaves resizeLength at the default's 640.
    const struct { int slot; QString name; int resizeLength; } cases[] = {{4, "PRESET #5", 1234},
                                                                          {5, "Only a title", 640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        Choose(c.slot);
        host.options.resizeLength = 1234;
        answers.texts.clear();
        answers.captions.clear();
        answers.buttons = {QMessageBox::Yes};
        Click(P::kLoadButton);
        EXPECT_EQ(answers.texts, QStringList({"Do you want to load [" + c.name + "] slot?", "[" + c.name + "] is empty slot."}));
        EXPECT_EQ(answers.captions, QStringList({"Load Configuration", "Load Configuration"}));
        EXPECT_EQ(host.options.resizeLength, c.resizeLength);
    }
}

// Both questions are answered No, so nothing is loaded or saved; each command has its own caption.
TEST_F(ConfigPageTest, KoreanQuestionsNameTheSlotTwice) {
    platform::SetUiLanguageForTesting(platform::UiLanguage::Korean);
    // A second page, made after the language switch, so its texts are built in Korean.
    ConfigPage korean(host);
    korean.FillFrom(host.options);
    Answers answers;
    answers.buttons = {QMessageBox::No, QMessageBox::No};
    QTest::mouseClick(korean.Control<QPushButton>(P::kLoadButton), Qt::LeftButton);
    QTest::mouseClick(korean.Control<QPushButton>(P::kSaveButton), Qt::LeftButton);
    EXPECT_EQ(answers.texts, QStringList({"현재 설정이 [PRESET #1] 설정으로 대체됩니다.\n[PRESET #1] 설정을 불러오시겠습니까?",
                                          "현재 설정을 [PRESET #1] 슬롯에 덮어씁니다.\n[PRESET #1] 에 현재 설정을 저장하시겠습니까?"}));
    EXPECT_EQ(answers.captions, QStringList({"설정 불러오기", "설정 저장하기"}));
}

// Reads a file's bytes whole; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Export writes the settings, preset titles included, to a .reg file; import brings the options
// and titles back, keeps this computer's lastOpenedFolder and runs one fill step.
TEST_F(ConfigPageTest, ExportThenImportBringsTheConfigurationBack) {
    Answers answers;
    host.options.resizeLength = 1024;
    host.options.fileNamePrefix = "trip-";
    ASSERT_TRUE(settings::WritePresetTitle(*store_, 4, "Prints \"A4\""));
    host.app.lastOpenedFolder = temp_.Path().string();
    // Without ".reg" the name gets it.
    answers.files = {QString::fromStdString((temp_ / "settings").string())};
    Click(P::kExportButton);
    EXPECT_EQ(answers.texts, QStringList{"Saving configuration file was finished successfully."});
    const std::filesystem::path file = temp_ / "settings.reg";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Quotes in a title are written as &quot; in the file.
    EXPECT_NE(ReadAll(file).find("Prints &quot;A4&quot;"), std::string::npos);

    // Another configuration here, then the file's comes back; this computer keeps its folder.
    host.options.resizeLength = 320;
    host.options.fileNamePrefix = "x-";
    ASSERT_TRUE(settings::WritePresetTitle(*store_, 4, "Changed"));
    host.app.lastOpenedFolder = "/somewhere/else";
    answers.texts.clear();
    answers.buttons = {QMessageBox::Yes};
    // Yes to the load question, then this file in the dialog.
    answers.files = {QString::fromStdString(file.string())};
    const int fills = host.fillSteps;
    Click(P::kImportButton);
    EXPECT_EQ(answers.texts,
              QStringList{"Do you want to load whole configuration file?"}) << "a clean import says nothing more";
    EXPECT_EQ(host.options.resizeLength, 1024);
    EXPECT_EQ(host.options.fileNamePrefix, "trip-");
    EXPECT_EQ(settings::ReadPresetTitle(*store_, 4), "Prints \"A4\"");
    EXPECT_EQ(host.app.lastOpenedFolder, "/somewhere/else");
    EXPECT_EQ(host.fillSteps, fills + 1);
    EXPECT_EQ(Items(List())[3], QStringLiteral("PRESET #4")) << "the fake host's fill step does not refill";
}

// An existing target brings an overwrite question: No keeps the old bytes and Yes replaces them.
// The name is checked after .reg is added, so choosing mine finds mine.reg.
TEST_F(ConfigPageTest, ExportAsksBeforeReplacingAFileAndSaysWhenItFails) {
    Answers answers;
    const std::filesystem::path file = temp_ / "mine.reg";
    std::ofstream(file) << "old";
    const QString chosen = QString::fromStdString((temp_ / "mine").string());

    answers.files = {chosen};
    answers.buttons = {QMessageBox::No};
    Click(P::kExportButton);
    EXPECT_EQ(answers.texts, QStringList{"That file already exist. Do you want to overwrite it?"});
    EXPECT_EQ(ReadAll(file), "old");

    answers.texts.clear();
    answers.files = {QString::fromStdString(file.string())};
    answers.buttons = {QMessageBox::Yes};
    Click(P::kExportButton);
    EXPECT_EQ(answers.texts, QStringList({"That file already exist. Do you want to overwrite it?",
                                          "Saving configuration file was finished successfully."}));
    EXPECT_NE(ReadAll(file).find("<registry>"), std::string::npos);

    // A folder that is not there: the message says the file could not be created.
    answers.texts.clear();
    answers.files = {QString::fromStdString((temp_ / "missing" / "x.reg").string())};
    Click(P::kExportButton);
    // Exactly one message: no file exists there, so no overwrite question comes first.
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts[0].startsWith("The configuration file \"")) << answers.texts[0].toStdString();
    EXPECT_TRUE(answers.texts[0].contains("could not be created")) << answers.texts[0].toStdString();

    // Cancel in the file dialog ends the command.
    answers.texts.clear();
    answers.files = {QString()};
    Click(P::kExportButton);
    EXPECT_TRUE(answers.texts.isEmpty());
}

// Writes bytes as lowercase two-digit hex separated by single spaces, the form the REG_BINARY
// value below takes: {0x0a, 0xff} gives "0a ff". pair holds a space, two digits and the
// terminating zero.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, text.empty() ? "%02x" : " %02x", b);
        text += pair;
    }
    return text;
}

// An imported value outside its range is replaced and listed in a second message after the load
// question; a file with no settings gets a second message saying so instead.
TEST_F(ConfigPageTest, ImportNamesValuesOutOfRangeAndFailures) {
    Answers answers;
    // A hand-made file: slot 0 with a quality no page allows.
    const std::filesystem::path file = temp_ / "odd.reg";
    // The XML nests keys down to the program's settings key; OutputInfo packs numbers with
    // NumberGroupBytes, the first being 300, which the message reports as jpegQuality.
    std::ofstream(file, std::ios::binary)
        << " <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n <registry>\r\n  <k name=\"HKEY_CURRENT_USER\">\r\n"
        << "   <k name=\"Software\">\r\n    <k name=\"tarsel\">\r\n     <k name=\"kelvaMIRON\">\r\n"
        << "      <k name=\"1.0\">\r\n       <v name=\"FrameFile\" value=\"\"/>\r\n"
        << "       <v name=\"OutputInfo\" value=\"" << Hex(settings::NumberGroupBytes({300, 0, 0, 0, 0}, 16))
        << "\" type=\"REG_BINARY\"/>\r\n      </k>\r\n     </k>\r\n    </k>\r\n   </k>\r\n  </k>\r\n </registry>\r\n";
    answers.buttons = {QMessageBox::Yes};
    answers.files = {QString::fromStdString(file.string())};
    Click(P::kImportButton);
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts[1].startsWith("Some stored settings were outside their range and have been replaced:\n"
                                            "jpegQuality: 300 is not allowed"))
        << answers.texts[1].toStdString();
    // The out-of-range quality is replaced by 95.
    EXPECT_EQ(host.options.jpegQuality, 95);

    // A file without settings is refused and says so; No to the question opens no file dialog.
    const std::filesystem::path empty = temp_ / "empty.reg";
    std::ofstream(empty) << "nothing here\n";
    answers.texts.clear();
    answers.buttons = {QMessageBox::Yes};
    answers.files = {QString::fromStdString(empty.string())};
    Click(P::kImportButton);
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts[1].contains("holds no kelvaMIRON settings")) << answers.texts[1].toStdString();
    // No to the first question ends the command before any file dialog opens, so the count stays
    // the same.
    const int dialogs = answers.fileDialogs;
    answers.buttons = {QMessageBox::No};
    Click(P::kImportButton);
    EXPECT_EQ(answers.fileDialogs, dialogs);
}

// An empty list gives empty text. For twelve values the text is a heading line, the first ten
// values (200 to 209) one per line, and a last line with the total: 12 lines in all.
TEST(ReplacedValuesText, ListsTenAndCountsTheRest) {
    const engine::OptionField& field = *engine::FindOptionField("jpegQuality")->field;
    std::vector<engine::ReplacedValue> replaced;
    EXPECT_TRUE(ReplacedValuesText(replaced).isEmpty());
    // Twelve entries for the same field, with rejected values 200 to 211.
    for (int i = 0; i < 12; ++i) replaced.push_back({&field, "jpegQuality", std::to_string(200 + i), "95"});
    const QStringList lines = ReplacedValuesText(replaced).split('\n');
    ASSERT_EQ(lines.size(), 12);
    EXPECT_TRUE(lines[1].startsWith("jpegQuality: 200 is not allowed"));
    EXPECT_TRUE(lines[10].startsWith("jpegQuality: 209 is not allowed"));
    EXPECT_EQ(lines[11], QStringLiteral("(12 values in all)"));
}

}  // namespace
}  // namespace km::ui::test
