#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <fstream>
#include <set>

#include "platform/codepage.h"
#include "settings/settings_store.h"
#include "support/scoped_environment_variable.h"
#include "ui/controls/static_color.h"
#include "ui/page_fixture.h"
#include "ui/pages/signature_page.h"
#include "ui/property_sheet.h"
#include "ui/ui_text.h"

namespace km::ui::test {
namespace {

using P = SignaturePage;
using platform::UiLanguage;

// Every field the page shows, for image tab i and text tab t, set away from the defaults.
engine::ConversionOptions WithShownMarksChanged(engine::ConversionOptions options, int i, int t, int variant) {
    options.imageMarkTab = i;
    options.textMarkTab = t;
    engine::SignatureMark& image = options.marks[2 * i];
    options.markEnabled[2 * i] = 1;
    image.markPosition = 7 - variant;
    image.markOffsetX = -15 - variant;
    image.markOffsetY = 230 + variant;
    image.SetSourceAnsi("/clip/logo" + std::to_string(variant) + ".png");
    image.markTransparency = 35 + variant;
    options.imageMarkWidth[i] = 80 + variant;
    options.imageMarkHeight[i] = 120 + variant;
    engine::SignatureMark& text = options.marks[2 * t + 1];
    options.markEnabled[2 * t + 1] = 1;
    text.markKind = 2 - variant % 2;
    text.markPosition = 5 - variant;
    text.markOffsetX = 12 + variant;
    text.markOffsetY = -40 - variant;
    text.SetSourceAnsi("[E1] taken " + std::to_string(variant));
    text.markTransparency = 60 + variant;
    text.markTextClass = 3 - variant;
    text.SetFontAnsi("Liberation Sans, " + std::to_string(24 + variant) + ", Bold 700, not Italic");
    text.markColor = 0x123456 + static_cast<std::uint32_t>(variant);
    text.markShadow = 1 - variant % 2;
    text.markShadowColor = 0x00FF80 + static_cast<std::uint32_t>(variant);
    return options;
}

class SignaturePageTest : public PageTest {
protected:
    template <class T = QWidget>
    T* At(int id) const { return page_->Control<T>(id); }
    void Fill() { page_->FillFrom(host.options); }
    // A fresh page in language, filled from the host's options.
    void Open(UiLanguage language = UiLanguage::English) {
        platform::SetUiLanguageForTesting(language);
        host.options = engine::DefaultOptions(language, Program());
        page_ = std::make_unique<SignaturePage>(host);
        page_->resize(page_->sizeHint());
        page_->show();
        Fill();
    }
    // The next file dialog is cancelled; shownFolder takes the folder it opened in.
    static void CancelFileDialog(QString& shownFolder) {
        WhenModal([&shownFolder](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return false;
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
            return true;
        });
    }
    void ChooseTab(int tabsId, int tab) {
        QTabBar* bar = At<QTabWidget>(tabsId)->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }
    std::set<int> Enabled(const std::vector<int>& ids) const {
        std::set<int> enabled;
        for (const int id : ids)
            if (At(id)->isEnabled()) enabled.insert(id);
        return enabled;
    }

    std::unique_ptr<SignaturePage> page_;
};

TEST_F(SignaturePageTest, FillThenReadGivesTheSameOptions) {
    SignaturePage page(host);
    const engine::ConversionOptions defaults = Defaults(Program());
    ExpectFillThenRead(page, defaults, WithShownMarksChanged(defaults, 0, 0, 0));
    // The read step saves only the two shown marks: both records show the same tabs.
    for (const auto& [i, t] : {std::pair{1, 3}, {3, 2}, {2, 0}}) {
        SCOPED_TRACE(std::to_string(i) + "," + std::to_string(t));
        ExpectFillThenRead(page, WithShownMarksChanged(defaults, i, t, 0), WithShownMarksChanged(defaults, i, t, 1));
    }
}

TEST_F(SignaturePageTest, ReadClearsWhatThePageDoesNotShowAndLeavesOtherMarks) {
    Open();
    engine::ConversionOptions options = host.options;
    options.marks[0].markColor = 0x123456;  // an image mark has no colour
    options.marks[0].markKind = 2;
    options.marks[0].SetFontAnsi("Tahoma, 9, not Bold, not Italic");
    options.marks[1].markCodePage = 7;
    options.marks[2].markOffsetX = 99;  // another tab's mark
    options.markEnabled[3] = 1;
    page_->ReadInto(options);
    EXPECT_EQ(options.marks[0].markColor, 0u);
    EXPECT_EQ(options.marks[0].markKind, 0);
    EXPECT_EQ(options.marks[0].FontAnsi(), "");
    EXPECT_EQ(options.marks[1].markCodePage, 0u);  // ASCII texts: no code page, as older records
    EXPECT_EQ(options.marks[2].markOffsetX, 99);
    EXPECT_EQ(options.markEnabled[3], 1);
}

TEST_F(SignaturePageTest, ChangingATabSavesTheShownMarksAndShowsTheOthers) {
    Open();
    host.options = WithShownMarksChanged(host.options, 2, 1, 0);
    host.options.imageMarkTab = 0;
    host.options.textMarkTab = 0;
    Fill();
    QLineEdit* offsetX = At<QLineEdit>(P::kImageOffsetXEdit);
    offsetX->setText("-21");
    At<QLineEdit>(P::kImageWidthEdit)->setText("75");
    At<QCheckBox>(P::kImageUseCheck)->click();

    ChooseTab(P::kImageTabs, 2);
    EXPECT_EQ(host.options.imageMarkTab, 2);
    EXPECT_EQ(host.options.marks[0].markOffsetX, -21);
    EXPECT_EQ(host.options.imageMarkWidth[0], 75);
    EXPECT_EQ(host.options.markEnabled[0], 1);
    EXPECT_EQ(offsetX->text(), "-15");  // the third image mark's
    EXPECT_EQ(At<QLineEdit>(P::kImageWidthEdit)->text(), "80");
    EXPECT_EQ(At<QCheckBox>(P::kImageUseCheck)->text(), "Use Image 3");

    ChooseTab(P::kImageTabs, 0);
    EXPECT_EQ(offsetX->text(), "-21");
    EXPECT_EQ(At<QLineEdit>(P::kImageWidthEdit)->text(), "75");
    EXPECT_TRUE(At<QCheckBox>(P::kImageUseCheck)->isChecked());

    At<QLineEdit>(P::kTextEdit)->setText("typed for text 1");
    ChooseTab(P::kTextTabs, 1);
    EXPECT_EQ(host.options.textMarkTab, 1);
    EXPECT_EQ(host.options.marks[1].SourceAnsi(), "typed for text 1");
    EXPECT_EQ(At<QLineEdit>(P::kTextEdit)->text(), "[E1] taken 0");
    EXPECT_EQ(At<QCheckBox>(P::kTextUseCheck)->text(), "Use Text 2");
    // The image mark of the other strip was saved too and is shown unchanged.
    EXPECT_EQ(host.options.marks[0].markOffsetX, -21);
    EXPECT_EQ(offsetX->text(), "-21");
}

// A fill (a loaded preset, Init options) shows its own tabs: the controls of the tabs shown
// before hold nothing of the new record and must not be saved into it.
TEST_F(SignaturePageTest, AFillShowingOtherTabsSavesNothing) {
    Open();
    ChooseTab(P::kImageTabs, 2);
    ChooseTab(P::kTextTabs, 3);
    At<QLineEdit>(P::kImageOffsetXEdit)->setText("-33");
    At<QLineEdit>(P::kTextEdit)->setText("stale");
    host.options = WithShownMarksChanged(Defaults(Program()), 2, 3, 1);
    host.options.imageMarkTab = 1;
    host.options.textMarkTab = 0;
    const engine::ConversionOptions loaded = host.options;
    Fill();
    EXPECT_EQ(Differences(host.options, loaded), std::vector<std::string>{});
    EXPECT_EQ(At<QTabWidget>(P::kImageTabs)->currentIndex(), 1);
    EXPECT_EQ(At<QTabWidget>(P::kTextTabs)->currentIndex(), 0);
}

TEST_F(SignaturePageTest, UseCaptionsFollowTheTabInBothLanguages) {
    for (const auto& [language, image, text] :
         {std::tuple{UiLanguage::English, "Use Image 4", "Use Text 3"}, {UiLanguage::Korean, "Image 4 사용", "Text 3 사용"}}) {
        Open(language);
        ChooseTab(P::kImageTabs, 3);
        ChooseTab(P::kTextTabs, 2);
        EXPECT_EQ(At<QCheckBox>(P::kImageUseCheck)->text(), QString::fromUtf8(image));
        EXPECT_EQ(At<QCheckBox>(P::kTextUseCheck)->text(), QString::fromUtf8(text));
        EXPECT_EQ(At<QTabWidget>(P::kTextTabs)->tabText(2), "Text 3");
        EXPECT_EQ(At<QTabWidget>(P::kImageTabs)->tabText(3), "Image 4");
    }
}

const std::vector<int> kImageDependents{P::kImagePositionList, P::kImageOffsetXEdit, P::kImageOffsetYEdit,
                                        P::kImageFileEdit,     P::kImageTransparency, P::kBrowseButton,
                                        P::kImageWidthEdit,    P::kImageHeightEdit,  P::kImageInitSizeButton,
                                        P::kImageInitOffsetButton};
const std::vector<int> kTextDependents{P::kTextPositionList, P::kTextOffsetXEdit, P::kTextOffsetYEdit,
                                       P::kTextEdit,         P::kTextTransparency, P::kTextTypeList,
                                       P::kFontEdit,         P::kShadowCheck,      P::kFontButton,
                                       P::kColorButton,      P::kShadowColorButton, P::kDrawingList,
                                       P::kTextInitOffsetButton};

std::set<int> AllBut(const std::vector<int>& ids, std::set<int> except) {
    std::set<int> result;
    for (const int id : ids)
        if (!except.contains(id)) result.insert(id);
    return result;
}

TEST_F(SignaturePageTest, FillEnablesControlsByTheirSwitches) {
    const struct {
        int imageUse, textUse, type, shadow;
        std::set<int> image, text;
    } cases[] = {
        {0, 0, 0, 1, {}, {}},
        {1, 0, 2, 0, AllBut(kImageDependents, {}), {}},
        {0, 1, 0, 1, {}, AllBut(kTextDependents, {})},
        {0, 1, 3, 1, {}, AllBut(kTextDependents, {P::kTextEdit})},
        {1, 1, 0, 0, AllBut(kImageDependents, {}), AllBut(kTextDependents, {P::kShadowColorButton})},
        {0, 1, 4, 0, {}, AllBut(kTextDependents, {P::kTextEdit, P::kShadowColorButton})},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.imageUse << c.textUse << c.type << c.shadow);
        host.options.markEnabled[0] = c.imageUse;
        host.options.markEnabled[1] = c.textUse;
        host.options.marks[1].markTextClass = c.type;
        host.options.marks[1].markShadow = c.shadow;
        Fill();
        EXPECT_EQ(Enabled(kImageDependents), c.image);
        EXPECT_EQ(Enabled(kTextDependents), c.text);
    }
}

TEST_F(SignaturePageTest, SwitchesEnableTheirControlsWhenClicked) {
    Open();
    host.options.markEnabled[1] = 1;
    host.options.marks[1].markShadow = 1;
    Fill();
    auto* shadow = At<QCheckBox>(P::kShadowCheck);
    shadow->click();
    EXPECT_FALSE(At(P::kShadowColorButton)->isEnabled());
    shadow->click();
    EXPECT_TRUE(At(P::kShadowColorButton)->isEnabled());
    shadow->click();

    QComboBox* type = At<QComboBox>(P::kTextTypeList);
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);  // "[E1]"
    EXPECT_EQ(type->currentIndex(), 1);
    EXPECT_FALSE(At(P::kTextEdit)->isEnabled());

    auto* use = At<QCheckBox>(P::kTextUseCheck);
    use->click();
    EXPECT_EQ(Enabled(kTextDependents), std::set<int>{});
    use->click();
    EXPECT_EQ(Enabled(kTextDependents), AllBut(kTextDependents, {P::kTextEdit, P::kShadowColorButton}));
    QTest::keyClick(type, Qt::Key_Up);  // "Custom"
    EXPECT_TRUE(At(P::kTextEdit)->isEnabled());

    auto* imageUse = At<QCheckBox>(P::kImageUseCheck);
    imageUse->click();
    EXPECT_EQ(Enabled(kImageDependents), AllBut(kImageDependents, {}));
    imageUse->click();
    EXPECT_EQ(Enabled(kImageDependents), std::set<int>{});
}

TEST_F(SignaturePageTest, PositionsAndResetButtonsResetOffsetsAndSizes) {
    Open();
    host.options = WithShownMarksChanged(host.options, 0, 0, 0);
    Fill();
    const struct { int trigger; bool isList; std::vector<int> edits; QString value; } cases[] = {
        {P::kImagePositionList, true, {P::kImageOffsetXEdit, P::kImageOffsetYEdit}, "0"},
        {P::kTextPositionList, true, {P::kTextOffsetXEdit, P::kTextOffsetYEdit}, "0"},
        {P::kImageInitOffsetButton, false, {P::kImageOffsetXEdit, P::kImageOffsetYEdit}, "0"},
        {P::kTextInitOffsetButton, false, {P::kTextOffsetXEdit, P::kTextOffsetYEdit}, "0"},
        {P::kImageInitSizeButton, false, {P::kImageWidthEdit, P::kImageHeightEdit}, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        for (const int id : c.edits) At<QLineEdit>(id)->setText("37");
        if (c.isList) {
            At(c.trigger)->setFocus();
            QTest::keyClick(At(c.trigger), Qt::Key_Up);
        } else {
            At<QPushButton>(c.trigger)->click();
        }
        for (const int id : c.edits) EXPECT_EQ(At<QLineEdit>(id)->text(), c.value) << id;
    }
    // The fill step selects positions without touching the offsets.
    Fill();
    EXPECT_EQ(At<QLineEdit>(P::kImageOffsetXEdit)->text(), "-15");
}

TEST_F(SignaturePageTest, OffsetsReadTheirNumberAndAnythingElseAsZero) {
    Open();
    host.options.markEnabled[1] = 1;
    Fill();
    const struct { QString typed; int read; } cases[] = {{"-15", -15}, {"230", 230}, {"", 0}, {"-", 0}, {"abc", 0}};
    for (const auto& c : cases) {
        At<QLineEdit>(P::kTextOffsetYEdit)->setText(c.typed);
        page_->ReadInto(host.options);
        EXPECT_EQ(host.options.marks[1].markOffsetY, c.read) << c.typed.toStdString();
    }
    // Keys that make no number are refused.
    QLineEdit* edit = At<QLineEdit>(P::kTextOffsetXEdit);
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, "x-1y2");
    EXPECT_EQ(edit->text(), "-12");
}

TEST_F(SignaturePageTest, DrawingListShowsTheKindAndMissingChoiceIsNone) {
    Open();
    host.options.markEnabled[1] = 1;
    const struct { int kind, shown, read; } cases[] = {{1, 0, 1}, {2, 1, 2}, {0, 1, 2}};
    for (const auto& c : cases) {
        host.options.marks[1].markKind = c.kind;
        Fill();
        EXPECT_EQ(At<QComboBox>(P::kDrawingList)->currentIndex(), c.shown) << c.kind;
        EXPECT_EQ(At<QComboBox>(P::kDrawingList)->currentText(), c.shown == 0 ? "Anti-alasing" : "None");
        page_->ReadInto(host.options);
        EXPECT_EQ(host.options.marks[1].markKind, c.read) << c.kind;
    }
    At<QComboBox>(P::kDrawingList)->setCurrentIndex(-1);
    page_->ReadInto(host.options);
    EXPECT_EQ(host.options.marks[1].markKind, 0);
}

TEST_F(SignaturePageTest, ListsHoldTheirItemsInTheLanguage) {
    const struct { UiLanguage language; QString position8, type0; } cases[] = {
        {UiLanguage::English, "Bottom Right", "Custom"}, {UiLanguage::Korean, "하단 오른쪽", "사용자 정의"}};
    for (const auto& c : cases) {
        Open(c.language);
        Fill();
        for (const int id : {P::kImagePositionList, P::kTextPositionList}) {
            EXPECT_EQ(At<QComboBox>(id)->count(), 9);
            EXPECT_EQ(At<QComboBox>(id)->itemText(8), c.position8);
        }
        QComboBox* type = At<QComboBox>(P::kTextTypeList);
        EXPECT_EQ(type->count(), 5);
        EXPECT_EQ(type->itemText(0), c.type0);
        EXPECT_EQ(type->itemText(4), "[E2] ([E3], [E4], [E5])");
        EXPECT_EQ(At<QComboBox>(P::kDrawingList)->count(), 2);
    }
}

TEST_F(SignaturePageTest, KoreanTextsKeepTheirCodePageAndLongOnesEndOnAWholeCharacter) {
    Open(UiLanguage::Korean);
    host.options.marks[1].SetSourceAnsi(platform::Utf8ToAnsi("[E1]에 촬영", UiLanguage::Korean));
    Fill();
    EXPECT_EQ(At<QLineEdit>(P::kTextEdit)->text(), "[E1]에 촬영");
    page_->ReadInto(host.options);
    EXPECT_EQ(host.options.marks[1].SourceAnsi(), platform::Utf8ToAnsi("[E1]에 촬영", UiLanguage::Korean));

    // 260 Hangul take 520 bytes; the field holds 519 with its end, so 259 whole ones stay.
    At<QLineEdit>(P::kTextEdit)->setText(QString(260, QChar(0xAC00)));
    page_->ReadInto(host.options);
    const std::string stored = host.options.marks[1].SourceAnsi();
    EXPECT_EQ(stored.size(), 518u);
    EXPECT_EQ(ToQString(platform::AnsiToUtf8(stored, UiLanguage::Korean)), QString(259, QChar(0xAC00)));

    // A text the code page cannot hold is kept whole, in UTF-8.
    Open(UiLanguage::English);
    At<QLineEdit>(P::kTextEdit)->setText(QString::fromUtf8("café 촬"));
    page_->ReadInto(host.options);
    EXPECT_EQ(host.options.marks[1].markCodePage, 65001u);
    EXPECT_EQ(host.options.marks[1].SourceText(UiLanguage::Korean), "café 촬");
}

// "서울 여행 [E1]" typed in the Korean UI showed as "¼­¿ï ¿©Çà [E1]" in the English UI and was drawn so.
TEST_F(SignaturePageTest, AHangulMarkSavedInTheKoreanUiReadsBackUnchangedInTheEnglishUi) {
    Open(UiLanguage::Korean);
    host.options.markEnabled[1] = 1;
    Fill();
    QLineEdit* edit = At<QLineEdit>(P::kTextEdit);
    edit->clear();
    edit->insert(QString::fromUtf8("서울 여행 [E1]"));  // as typed: through the edit's checks
    ASSERT_EQ(edit->text(), QString::fromUtf8("서울 여행 [E1]"));
    page_->ReadInto(host.options);
    ASSERT_TRUE(settings::SaveSettingsSet(*store_, 0, host.options));

    Open(UiLanguage::English);
    ASSERT_TRUE(settings::LoadSettingsSet(*store_, 0, host.options, Program(), UiLanguage::English));
    Fill();
    EXPECT_EQ(At<QLineEdit>(P::kTextEdit)->text(), QString::fromUtf8("서울 여행 [E1]"));
    EXPECT_EQ(At<QLineEdit>(P::kFontEdit)->text(), QString::fromUtf8("굴림, 20, not Bold, not Italic"));
    // Read and saved again in the English UI, it stays whole.
    page_->ReadInto(host.options);
    ASSERT_TRUE(settings::SaveSettingsSet(*store_, 0, host.options));
    engine::ConversionOptions again;
    ASSERT_TRUE(settings::LoadSettingsSet(*store_, 0, again, Program(), UiLanguage::Korean));
    EXPECT_EQ(again.marks[1].SourceText(UiLanguage::Korean), "서울 여행 [E1]");
}

// A text longer than a mark can keep is refused where it is typed, with a message, instead of
// being cut silently when the page is read.
TEST_F(SignaturePageTest, ATextTooLongToKeepIsRefusedWhereItIsTyped) {
    const struct { UiLanguage language; int fits; } cases[] = {
        {UiLanguage::English, 173},  // Hangul in UTF-8: 3 bytes each of 519
        {UiLanguage::Korean, 259},   // in CP949: 2 bytes each
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fits);
        Open(c.language);
        host.options.markEnabled[1] = 1;
        Fill();
        QLineEdit* edit = At<QLineEdit>(P::kTextEdit);
        edit->clear();
        MessageBoxes boxes;
        edit->insert(QString(c.fits, QChar(0xAC00)));
        EXPECT_EQ(edit->text().size(), c.fits);
        edit->insert(QStringLiteral("가"));
        EXPECT_EQ(edit->text().size(), c.fits);
        for (int waited = 0; boxes.texts.isEmpty() && waited < 2000; waited += 10) QTest::qWait(10);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(c.language == UiLanguage::Korean ? QString::fromUtf8("이 텍스트는 너무 길어")
                                                                                : QStringLiteral("This text is too long")))
            << boxes.texts[0].toStdString();
        page_->ReadInto(host.options);
        EXPECT_EQ(ToQString(host.options.marks[1].SourceText(c.language)), QString(c.fits, QChar(0xAC00)));
    }
}

TEST_F(SignaturePageTest, ImageFileDialogSetsThePathTheFolderAndTheSizes) {
    Open();
    host.options.markEnabled[0] = 1;
    Fill();
    const auto photo = Photo("clips/logo.png", 8, 8);
    host.app.lastClipFolder = photo.parent_path().string();
    At<QLineEdit>(P::kImageWidthEdit)->setText("40");
    At<QLineEdit>(P::kImageHeightEdit)->setText("60");

    // Cancel changes nothing.
    QString shownFolder;
    CancelFileDialog(shownFolder);
    EXPECT_FALSE(page_->ChooseImageFile());
    EXPECT_EQ(shownFolder, FromPath(photo.parent_path()));
    EXPECT_EQ(At<QLineEdit>(P::kImageWidthEdit)->text(), "40");
    EXPECT_EQ(At<QLineEdit>(P::kImageFileEdit)->text(), "");

    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        dialog->selectFile(FromPath(photo));
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    host.app.lastClipFolder = "/elsewhere";
    QTest::mouseClick(At<QPushButton>(P::kBrowseButton), Qt::LeftButton);
    EXPECT_EQ(At<QLineEdit>(P::kImageFileEdit)->text(), FromPath(photo));
    EXPECT_EQ(host.app.lastClipFolder, photo.parent_path().string());
    EXPECT_EQ(At<QLineEdit>(P::kImageWidthEdit)->text(), "100");
    EXPECT_EQ(At<QLineEdit>(P::kImageHeightEdit)->text(), "100");

    // With a path shown, the dialog starts in its folder.
    host.app.lastClipFolder = "/elsewhere";
    CancelFileDialog(shownFolder);
    page_->ChooseImageFile();
    EXPECT_EQ(shownFolder, FromPath(photo.parent_path()));
}

// Browse opens where a picture is likely: the mark's own folder, else the last folder used,
// else the user's pictures folder (XDG), else home; a folder that is gone is passed over.
TEST_F(SignaturePageTest, BrowseStartsInTheMarksFolderThenTheLastOneThenPicturesThenHome) {
    const std::filesystem::path home = temp_ / "home";
    const std::filesystem::path pictures = home / "Bilder";
    const std::filesystem::path markFolder = temp_ / "marks", lastFolder = temp_ / "last";
    std::filesystem::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const km::test::ScopedEnvironmentVariable homeVariable("HOME", home.c_str());
    const km::test::ScopedEnvironmentVariable configVariable("XDG_CONFIG_HOME", (home / ".config").c_str());
    Open();
    host.options.markEnabled[0] = 1;
    Fill();
    const std::filesystem::path gone = temp_ / "gone";
    struct Case {
        std::filesystem::path mark, last;
        bool picturesExist;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {markFolder / "logo.png", lastFolder, true, markFolder},
        {{}, lastFolder, true, lastFolder},
        {gone / "logo.png", lastFolder, true, lastFolder},
        {{}, gone, true, pictures},
        {{}, {}, false, home},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(markFolder);
        std::filesystem::remove_all(lastFolder);
        std::filesystem::remove_all(pictures);
        if (!c.mark.empty() && c.mark.parent_path() == markFolder) Photo("marks/logo.png", 8, 8);
        if (c.last == lastFolder) std::filesystem::create_directories(lastFolder);
        if (c.picturesExist) std::filesystem::create_directories(pictures);
        At<QLineEdit>(P::kImageFileEdit)->setText(c.mark.empty() ? QString() : FromPath(c.mark));
        host.app.lastClipFolder = c.last.string();
        QString shownFolder;
        CancelFileDialog(shownFolder);
        EXPECT_FALSE(page_->ChooseImageFile());
        EXPECT_EQ(shownFolder, FromPath(c.expected)) << "mark " << c.mark << ", last " << c.last;
    }
}

// A picture in a folder the code page cannot hold became "…/????/logo.png" and was left out
// silently; one whose path cannot be kept at all is refused when chosen.
TEST_F(SignaturePageTest, APictureOutsideTheCodePageIsKeptAndOneThatCannotBeKeptIsRefused) {
    Open(UiLanguage::English);
    host.options.markEnabled[0] = 1;
    Fill();
    const auto chooseFile = [&](const std::filesystem::path& file) {
        WhenModal([file](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return false;
            dialog->selectFile(FromPath(file));
            static_cast<QDialog*>(dialog)->accept();
            return true;
        });
        return page_->ChooseImageFile();
    };
    const auto kept = Photo("фото/logo.png", 8, 8);
    ASSERT_TRUE(chooseFile(kept));
    EXPECT_EQ(At<QLineEdit>(P::kImageFileEdit)->text(), FromPath(kept));
    page_->ReadInto(host.options);
    EXPECT_EQ(host.options.marks[0].SourceText(UiLanguage::Korean), kept.string());
    EXPECT_EQ(host.options.marks[0].SourceText(UiLanguage::English), kept.string());

    // 120 Cyrillic letters take 240 bytes in UTF-8: three such folders are more than a mark holds.
    std::string folder;
    for (int i = 0; i < 120; ++i) folder += "ф";
    const auto tooLong = Photo(folder + "/" + folder + "/" + folder + "/logo.png", 8, 8);
    MessageBoxes boxes;
    EXPECT_FALSE(chooseFile(tooLong));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("This picture cannot be used as a mark")) << boxes.texts[0].toStdString();
    EXPECT_EQ(At<QLineEdit>(P::kImageFileEdit)->text(), FromPath(kept));
}

// Answers the font dialog with the font that change makes of the one it shows.
void AnswerFontDialog(std::function<void(QFont&)> change, QFont* shown = nullptr) {
    WhenModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        if (!dialog) return false;
        QFont font = dialog->currentFont();
        if (shown) *shown = font;
        font.setStyleName({});  // the style would otherwise win over the weight
        change(font);
        dialog->setCurrentFont(font);
        dialog->accept();
        return true;
    });
}

TEST_F(SignaturePageTest, FontDialogWritesTheDescription) {
    Open();
    host.options.markEnabled[1] = 1;
    Fill();
    QFont shown;
    AnswerFontDialog([](QFont& font) {
        font.setFamily("Liberation Sans");
        font.setPointSize(24);
        font.setWeight(QFont::Bold);
        font.setItalic(false);
    }, &shown);
    QTest::mouseClick(At<QPushButton>(P::kFontButton), Qt::LeftButton);
    EXPECT_EQ(shown.pointSize(), 20);  // from "Tahoma, 20, not Bold, not Italic"
    EXPECT_EQ(shown.weight(), QFont::Normal);
    EXPECT_EQ(At<QLineEdit>(P::kFontEdit)->text(), "Liberation Sans, 24, Bold 700, not Italic");

    AnswerFontDialog([](QFont& font) {
        font.setWeight(QFont::Normal);
        font.setItalic(true);
    }, &shown);
    page_->ChooseFont();
    EXPECT_EQ(shown.family(), "Liberation Sans");
    EXPECT_EQ(shown.weight(), QFont::Bold);
    EXPECT_EQ(At<QLineEdit>(P::kFontEdit)->text(), "Liberation Sans, 24, not Bold 400, Italic");
    page_->ReadInto(host.options);
    EXPECT_EQ(host.options.marks[1].FontAnsi(), "Liberation Sans, 24, not Bold 400, Italic");

    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        if (dialog) dialog->reject();
        return dialog != nullptr;
    });
    EXPECT_FALSE(page_->ChooseFont());
    EXPECT_EQ(At<QLineEdit>(P::kFontEdit)->text(), "Liberation Sans, 24, not Bold 400, Italic");
}

TEST_F(SignaturePageTest, AKoreanFaceIsStoredInTheKoreanCodePage) {
    Open(UiLanguage::Korean);
    host.options.markEnabled[1] = 1;
    Fill();
    ASSERT_EQ(At<QLineEdit>(P::kFontEdit)->text(), "굴림, 20, not Bold, not Italic");
    // The dialog shows the face that draws 굴림; keeping it keeps the name 굴림.
    QFont shown;
    AnswerFontDialog([](QFont& font) {
        font.setPointSize(24);
        font.setWeight(QFont::Bold);
    }, &shown);
    ASSERT_TRUE(page_->ChooseFont());
    EXPECT_EQ(shown.family(), "NanumGothic");
    EXPECT_EQ(At<QLineEdit>(P::kFontEdit)->text(), "굴림, 24, Bold 700, not Italic");
    page_->ReadInto(host.options);
    EXPECT_EQ(host.options.marks[1].FontAnsi(), "\xB1\xBC\xB8\xB2, 24, Bold 700, not Italic");

    // Another face is stored under its own name.
    AnswerFontDialog([](QFont& font) { font.setFamily("NanumMyeongjo"); });
    ASSERT_TRUE(page_->ChooseFont());
    EXPECT_EQ(At<QLineEdit>(P::kFontEdit)->text(), "NanumMyeongjo, 24, Bold 700, not Italic");
}

TEST_F(SignaturePageTest, ColourDialogsSetTheirSwatches) {
    Open();
    host.options.markEnabled[1] = 1;
    host.options.marks[1].markShadow = 1;
    Fill();
    for (const auto& [button, swatch, colour] : {std::tuple{P::kColorButton, P::kColorSwatch, QColor(10, 20, 30)},
                                                 {P::kShadowColorButton, P::kShadowColorSwatch, QColor(200, 100, 0)}}) {
        const std::uint32_t before = At<StaticColor>(swatch)->Color();
        QColor shown;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            if (!dialog) return false;
            shown = dialog->currentColor();
            dialog->setCurrentColor(colour);
            dialog->accept();
            return true;
        });
        QTest::mouseClick(At<QPushButton>(button), Qt::LeftButton);
        EXPECT_EQ(shown, FromColorRef(before));
        EXPECT_EQ(At<StaticColor>(swatch)->Color(), ToColorRef(colour));
    }
    page_->ReadInto(host.options);
    EXPECT_EQ(host.options.marks[1].markColor, 0x1E140Au);
    EXPECT_EQ(host.options.marks[1].markShadowColor, 0x0064C8u);

    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        if (dialog) {
            dialog->setCurrentColor(Qt::white);
            dialog->reject();
        }
        return dialog != nullptr;
    });
    EXPECT_FALSE(page_->ChooseColor(P::kColorSwatch));
    EXPECT_EQ(At<StaticColor>(P::kColorSwatch)->Color(), 0x1E140Au);
}

TEST_F(SignaturePageTest, HelpButtonOpensThePlaceholderHelp) {
    Open();
    QString text;
    ClickInModal("145", "1", [&](QWidget* modal) { text = modal->findChild<QTextEdit*>()->toPlainText(); });
    QTest::mouseClick(At<QPushButton>(P::kHelpButton), Qt::LeftButton);
    EXPECT_TRUE(text.contains("[E7-2]"));
    EXPECT_TRUE(text.contains("Lens-Full name"));
}

TEST_F(SignaturePageTest, TooltipsOnlyInKorean) {
    Open();
    EXPECT_TRUE(host.toolTips.empty());
    Open(UiLanguage::Korean);
    const std::map<int, QString> expected{
        {P::kBrowseButton, "붙여 넣을 이미지 파일을 선택합니다"},
        {P::kImageInitOffsetButton, "이미지 파일의 위치(Offset)를 초기화합니다"},
        {P::kImageInitSizeButton, "이미지 파일의 크기를 초기화합니다"},
        {P::kHelpButton, "Text에 입력할 수 있는 Exif 항목을 보여줍니다"},
        {P::kTextInitOffsetButton, "Text의 위치(Offset)를 초기화합니다"},
        {P::kFontButton, "Text의 글꼴을 선택합니다"},
        {P::kColorButton, "Text의 색상을 선택합니다"},
        {P::kShadowColorButton, "Text의 그림자 색상을 선택합니다"},
    };
    EXPECT_EQ(host.toolTips.size(), expected.size());
    for (const auto& [id, text] : expected) EXPECT_EQ(host.toolTips[At(id)], text) << id;
}

TEST_F(SignaturePageTest, ReadOnlyFieldsRefuseTyping) {
    Open();
    host.options.markEnabled[0] = host.options.markEnabled[1] = 1;
    Fill();
    for (const int id : {P::kImageFileEdit, P::kFontEdit}) {
        QLineEdit* edit = At<QLineEdit>(id);
        const QString before = edit->text();
        edit->setFocus();
        QTest::keyClicks(edit, "xyz");
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), before) << id;
    }
    QSpinBox* transparency = At<QSpinBox>(P::kTextTransparency);
    transparency->setFocus();
    QTest::keyClicks(transparency, "55");
    EXPECT_EQ(transparency->value(), 0);
    transparency->stepUp();
    EXPECT_EQ(transparency->value(), 1);
    EXPECT_EQ(transparency->maximum(), 100);
}

// The marks stage puts a mark that lies wholly off the photo back at its anchor; the page must
// show that, or the next read step would move the mark off again.
TEST_F(SignaturePageTest, AMarkPutBackByAConversionShowsItsResetOffsets) {
    auto window = StartWindow({Photo("in/a.jpg")});
    engine::SignatureMark& text = window->Options().marks[1];
    window->Options().markEnabled[1] = 1;
    text.SetSourceAnsi("kelvaMIRON");
    text.markOffsetX = 99999;
    text.markOffsetY = 7;
    window->RunFillStep();
    auto* page = static_cast<SignaturePage*>(window->Sheet().Page(kSignaturePage));
    ASSERT_EQ(page->Control<QLineEdit>(P::kTextOffsetXEdit)->text(), "99999");
    auto finished = ClickInModal("141", "1");
    window->Convert();
    ASSERT_TRUE(*finished);
    EXPECT_EQ(page->Control<QLineEdit>(P::kTextOffsetXEdit)->text(), "0");
    EXPECT_EQ(page->Control<QLineEdit>(P::kTextOffsetYEdit)->text(), "0");
    window->RunReadStep();
    EXPECT_EQ(window->Options().marks[1].markOffsetX, 0);
}

}  // namespace
}  // namespace km::ui::test
