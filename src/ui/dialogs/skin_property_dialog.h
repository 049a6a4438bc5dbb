// The frame properties window: the chosen skin around the sample photo, its title, kind and
// files, and the button that hides it from the skin list.
#pragma once
#include <QDialog>

#include <functional>

class QComboBox;

namespace km::ui {

class PageHost;

class SkinPropertyDialog : public QDialog {
public:
    enum ControlId : int { kCloseButton = 1, kFrameView = 1018, kDetails = 1118, kTitleLine = 1119, kHideButton = 1121 };

    /// Shows the skin selected in skinList; hide hides it and says whether it did, and the
    /// window closes when it did.
    SkinPropertyDialog(QWidget* parent, PageHost& host, const QComboBox& skinList, std::function<bool()> hide);
};

}  // namespace km::ui
