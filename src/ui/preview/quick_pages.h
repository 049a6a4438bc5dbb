// The four quick pages of the preview window. Unlike the option pages they act at once: every
// handler writes its value straight into the options (or the preview options), has the preview
// render again and keeps the main window's pages in step.
#pragma once
#include <QWidget>

namespace km::ui {

class MainWindow;
class PreviewDialog;

class QuickPage : public QWidget {
public:
    QuickPage(PreviewDialog& preview, QWidget* parent = nullptr);
    /// The template's size, or more when the rows need it.
    QSize sizeHint() const override;

    /// The control of this page with that id, or nullptr when it has none of that type.
    template <class T = QWidget>
    T* Control(int id) const {
        return findChild<T*>(QString::number(id));
    }
    /// Options into the controls, handlers quiet.
    virtual void Fill() = 0;
    virtual QString Title() const = 0;

protected:
    template <class T>
    T* Named(T* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    }
    MainWindow& Main() const;
    PreviewDialog& Preview() const { return preview_; }
    /// True when a handler must render nothing (the window sets itself up).
    bool Quiet() const;
    /// The preview's re-render step and layout.
    void Render() const;
    void showEvent(QShowEvent* event) override;

    bool filling_ = false;

private:
    PreviewDialog& preview_;
};

class QuickFramePage : public QuickPage {
public:
    enum ControlId : int {
        kSharpenLevel = 1001,
        kSkinList = 1008,
        kSharpenCheck = 1025,
        kLevelUpDown = 1027,
        kAutoLevelCheck = 1051,
        kGrayscaleCheck = 1053,
        kAutoContrastCheck = 1058,
    };
    explicit QuickFramePage(PreviewDialog& preview, QWidget* parent = nullptr);
    void Fill() override;
    QString Title() const override;

private:
    void FrameChosen(int index);
};

class QuickColorPage : public QuickPage {
public:
    enum ControlId : int {
        kBrightnessSlider = 1027,
        kContrastSlider = 1028,
        kClockwiseButton = 1107,
        kCounterClockwiseButton = 1108,
        kHalfTurnButton = 1109,
        kBrightnessText = 1110,
        kContrastText = 1111,
        kContrastCheck = 1112,
        kBrightnessCheck = 1113,
    };
    explicit QuickColorPage(PreviewDialog& preview, QWidget* parent = nullptr);
    void Fill() override;
    QString Title() const override;

private:
    void Turn(int degrees);
    void SliderMoved(int id);
};

class QuickTextPage : public QuickPage {
public:
    enum ControlId : int {
        kShadowCheck = 1025,
        kTypeList = 1060,
        kTextEdit = 1061,
        kFontEdit = 1063,
        kFontButton = 1064,
        kColorButton = 1065,
        kApplyButton = 1066,
        kShadowColorButton = 1067,
        kColorSwatch = 1069,
        kShadowColorSwatch = 1070,
        kTextList = 1114,
        kUseCheck = 1115,
    };
    explicit QuickTextPage(PreviewDialog& preview, QWidget* parent = nullptr);
    /// The text fill, then the signature page's fill step.
    void Fill() override;
    QString Title() const override;
    /// The controls from the text mark of the current text tab.
    void FillText();
    /// Stores the edit's text as the mark's text and renders.
    void ApplyText();

private:
    void SetUseRule(bool inUse);
    void AfterChange();
    void ChooseColor(int swatchId);
};

class QuickOptionPage : public QuickPage {
public:
    enum ControlId : int {
        kColorButton = 1065,
        kColorSwatch = 1069,
        kBackgroundCheck = 1117,
        kFitCheck = 1118,
        kEditMarksCheck = 1119,
        kViewExifCheck = 1120,
    };
    explicit QuickOptionPage(PreviewDialog& preview, QWidget* parent = nullptr);
    void Fill() override;
    QString Title() const override;
};

}  // namespace km::ui
