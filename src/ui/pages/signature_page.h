// The Signature page: one image mark and one text mark of the eight at a time, chosen by two
// tab strips. Changing a tab saves the shown marks into the options and shows the marks of the
// new tab, so editing several marks in a row loses nothing.
#pragma once
#include <optional>
#include <string>

#include "ui/pages/page_base.h"

class QHBoxLayout;
class QLineEdit;
class QTabWidget;

namespace km::ui {

/// A mark's text (or picture path) and font description as the edits show them.
QString MarkSourceText(const engine::SignatureMark& mark);
QString MarkFontText(const engine::SignatureMark& mark);
/// True when a mark can keep source and font as they are (SignatureMark::SetTexts).
bool MarkCanKeep(const QString& source, const QString& font);
/// Sets the mark's texts from the edits as SignatureMark::SetTexts keeps them; what does not
/// fit is cut at a character boundary (the edits refuse such text where it is typed).
void SetMarkTexts(engine::SignatureMark& mark, const QString& source, const QString& font);
/// The message that a mark text cannot be kept (too long once stored).
QString MarkTextNotKeptMessage();
/// Refuses typing or pasting into edit a text that a mark could not keep beside the font that
/// fontEdit shows, and says so.
void RefuseUnkeptMarkText(QLineEdit* edit, const QLineEdit* fontEdit);
/// The font dialog of the text marks, starting at the font the description names; the new
/// description, or nothing when the user cancelled or the face cannot be described (said to
/// the user).
std::optional<QString> ChooseMarkFont(QWidget* parent, const QString& description);

class SignaturePage : public PageBase {
public:
    enum ControlId : int {
        // image mark
        kImageOffsetXEdit = 1000,
        kImageOffsetYEdit = 1001,
        kImageTransparency = 1002,  // read-only value with its up-down
        kBrowseButton = 1017,
        kImagePositionList = 1058,
        kImageFileEdit = 1059,
        kImageUseCheck = 1067,
        kImageTabs = 1093,
        kImageInitOffsetButton = 1094,
        kImageInitSizeButton = 1095,
        kImageWidthEdit = 1105,
        kImageHeightEdit = 1106,
        // text mark
        kTextOffsetXEdit = 1003,
        kTextOffsetYEdit = 1004,
        kTextTransparency = 1005,
        kTextUseCheck = 1010,
        kShadowCheck = 1025,
        kTextTypeList = 1060,
        kTextEdit = 1061,
        kTextPositionList = 1062,
        kFontEdit = 1063,
        kFontButton = 1064,
        kColorButton = 1065,
        kShadowColorButton = 1066,
        kColorSwatch = 1069,
        kShadowColorSwatch = 1070,
        kDrawingList = 1071,
        kHelpButton = 1090,
        kTextTabs = 1091,
        kTextInitOffsetButton = 1092,
    };

    explicit SignaturePage(PageHost& host, QWidget* parent = nullptr);

    QString Title() const override;
    /// The marks of the tabs the options name (imageMarkTab, textMarkTab) into the controls.
    void FillFrom(const engine::ConversionOptions& options) override;
    /// The two shown marks, their use flags, the shown image mark's size and the two tabs.
    void ReadInto(engine::ConversionOptions& options) const override;

    // The choosers behind the buttons; each returns whether the user chose.
    bool ChooseImageFile();
    bool ChooseFont();
    bool ChooseColor(int swatchId);
    void ShowPlaceholderHelp();

private:
    QHBoxLayout* PositionRow(FieldSlot slot, int listId, int xId, int yId, int initId);
    QHBoxLayout* TransparencyRow(FieldSlot slot, int id);
    void BuildImageControls(QWidget* panel);
    void BuildTextControls(QWidget* panel);
    void TabChanged(QTabWidget* tabs, int newTab);
    void ApplyImageUseRule();
    void ApplyTextUseRule();
    void SetUseCaptions();

    QTabWidget* imageTabs_;
    QTabWidget* textTabs_;
    QWidget* imagePanel_;
    QWidget* textPanel_;
    // The tabs whose marks the controls hold: the read step saves into these.
    int shownImageTab_ = 0;
    int shownTextTab_ = 0;
};

}  // namespace km::ui
