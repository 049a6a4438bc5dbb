/*
 * Builds the Frame page, with the skin list across the top and, below it, the square and
 * keep-resize options beside a preview view built on the host and the skin list. The chosen skin
 * is not bound to a field. FillFrom selects the catalogue entry that matches the stored frame
 * file, and ReadInto writes the list index and that entry's definition path back into the options.
 * A selection change, a fill or a new selected photo repaints the preview. The properties dialog
 * can hide the selected skin through HideSelectedSkin, which takes it off the list.
 */
#include "ui/pages/frame_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "skins/skin_catalogue_texts.h"
#include "skins/skin_folder.h"
#include "ui/controls/skin_combo_box.h"
#include "ui/controls/static_frame_view.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/skin_property_dialog.h"
#include "ui/page_host.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr UiText kTitle{"Frame", "액자"};
constexpr UiText kFrameGroupText{"Frame", "액자"};
constexpr UiText kOptionGroupText{"Frame Option", "액자옵션"};
constexpr UiText kPreview{"Preview", "미리보기"};
constexpr UiText kProperties{"Properties", "액자 등록정보"};
constexpr UiText kSquare{"Fixing frame to regular square", "액자를 정사각형으로 고정"};
constexpr UiText kSquareNoteText{"Usually used for making thumbnail", "액자를 포함한 사진의 모양이 정사각형이 되도록 함 (썸네일용)"};
constexpr UiText kKeepResize{"Always keep the resizing value", "Resize 크기를 항상 준수함"};
constexpr UiText kKeepResizeNoteText{"The resizing value includes frame size",
                                     "액자를 포함한 사진의 변환후 기준축 크기가 Resize 크기와 일치하도록 함"};
constexpr UiText kRenameFailed{"The frame file could not be renamed, so the frame stays in the list.",
                               "액자 스킨 파일의 이름을 바꿀 수 없어서 리스트에 그대로 둡니다."};

constexpr int kNoteIndentPx = 20;

}  // namespace

FramePage::FramePage(PageHost& host, QWidget* parent) : PageBase(host, parent) {
    setObjectName(QStringLiteral("106"));
    // The skin list (350 pixels) and the preview box (142) do not fit side by side with the
    // options, so the list runs across the top and the options sit beside the preview.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 6);
    QGroupBox* frameGroup = MakeGroup(kFrameGroupText, kFrameGroup);
    auto* frame = new QHBoxLayout(frameGroup);
    skinList_ = Named(new SkinComboBox(this), kSkinList);
    // The list's width, item height and opened height come from the constants in the class.
    skinList_->setFixedWidth(kSkinListWidthPx);
    skinList_->SetItemHeight(kSkinItemHeightPx);
    skinList_->SetListHeight(kSkinListHeightPx);
    frame->addWidget(skinList_);
    frame->addStretch(1);
    // The stretch before the button pushes it to the right edge of the group.
    frame->addWidget(MakeButton(kPropertiesButton, kProperties));
    root->addWidget(frameGroup);

    auto* lower = new QHBoxLayout;
    QGroupBox* optionGroup = MakeGroup(kOptionGroupText, kOptionGroup);
    auto* option = new QVBoxLayout(optionGroup);
    option->setSpacing(2);
    // Each option is a bound checkbox followed by a wrapped note that explains it.
    for (const auto& [checkId, field, check, noteId, note] :
         {std::tuple{kSquareCheck, "squareFrame", kSquare, kSquareNote, kSquareNoteText},
          {kKeepResizeCheck, "keepResizeValue", kKeepResize, kKeepResizeNote, kKeepResizeNoteText}}) {
        option->addWidget(Bind(MakeCheckBox(checkId, check), field));
        QLabel* label = MakeLabel(note, noteId);
        label->setWordWrap(true);
        // The notes are indented under the checkbox text, with a small gap below each.
        label->setContentsMargins(kNoteIndentPx, 0, 0, 4);
        option->addWidget(label);
    }
    option->addStretch(1);
    lower->addWidget(optionGroup, 1);

    auto* preview = new QVBoxLayout;
    preview->setSpacing(2);
    preview->addWidget(MakeLabel(kPreview, kPreviewLabel));
    view_ = Named(new StaticFrameView(host, *skinList_, false, this), kFrameView);
    preview->addWidget(view_);
    preview->addStretch(1);
    lower->addLayout(preview);
    root->addLayout(lower, 1);

    // qOverload picks the argument-free update, because QWidget::update is overloaded. The preview
    // repaints on any index change, including changes made in code.
    connect(skinList_, &QComboBox::currentIndexChanged, view_, qOverload<>(&QWidget::update));
    connect(Control<QPushButton>(kPropertiesButton), &QPushButton::clicked, this, &FramePage::ShowProperties);
}

QString FramePage::Title() const { return Tr(kTitle); }

void FramePage::FillFrom(const engine::ConversionOptions& options) {
    const skins::SkinCatalogue& catalogue = Host().Catalogue();
    // Without a loaded catalogue the list keeps its current items, and only the switches are
    // filled.
    if (catalogue.loaded) {
        // The list is rebuilt from the catalogue, with names in the current UI language.
        skinList_->SetCatalogue(catalogue, platform::CurrentUiLanguage());
        // A stored skin the catalogue lacks shows as "No Frame", which the next read stores.
        const auto skinFolder = Host().ProgramFolder() / "skin";
        skinList_->setCurrentIndex(skins::FindSkinIndex(catalogue, skins::ResolveSkinName(options.frameFile, skinFolder)));
    }
    // The preview is repainted even when the catalogue was not loaded.
    view_->update();
    FillFields(*this, options);
    // Photo-print mode decides the frame's size itself.
    SetEnabled({kSquareCheck, kKeepResizeCheck, kSquareNote, kKeepResizeNote}, options.photoPrintMode == 0);
}

void FramePage::ReadInto(engine::ConversionOptions& options) const {
    // This reads the two bound switches; the skin choice follows by hand.
    ReadFields(*this, options);
    // The skin list shows the catalogue, not the stored path: the choice is read by hand.
    const std::vector<skins::FrameSkin>& skins = Host().Catalogue().skins;
    // While start-up is given up, or while the list does not show this catalogue (none was
    // loaded yet), the stored choice stays.
    if (Host().PagesNotValid() || skins.empty() || skinList_->count() != static_cast<int>(skins.size())) return;
    // With no selection, currentIndex is -1 and is clamped to 0, the first entry. With 12 skins,
    // for example, the index stays within 0 to 11.
    const int index = std::clamp(skinList_->currentIndex(), 0, static_cast<int>(skins.size()) - 1);
    options.frameIndex = index;
    options.frameFile = skins[index].definitionPath.string();
}

void FramePage::SelectedPhotoChanged() { view_->update(); }

void FramePage::ShowProperties() {
    // The callback lets the dialog hide the skin through this page and learn whether it did.
    SkinPropertyDialog dialog(this, Host(), *skinList_, [this] { return HideSelectedSkin(); });
    dialog.exec();
}

bool FramePage::HideSelectedSkin() {
    const int index = skinList_->currentIndex();
    // Entry 0, the entry the list falls back to after a hide, cannot be hidden, and neither can
    // "no selection" (-1).
    if (index <= 0) {
        ShowWarning(this, Tr(skins::kTextCantDeleteFrame));
        return false;
    }
    if (!AskYesNo(this, Tr(skins::kTextAskHideFrame))) return false;
    // The skin folder under the program folder is where the definition file is renamed.
    const skins::HideResult result = skins::HideSelectedSkin(Host().Catalogue(), index, Host().ProgramFolder() / "skin");
    if (result != skins::HideResult::Hidden) {
        ShowWarning(this, Tr(kRenameFailed));
        return false;
    }
    // The item is removed only after the hide succeeded; ReadInto stops reading the choice
    // whenever the list count and the catalogue size differ.
    skinList_->removeItem(index);
    // After a hide the first entry is selected, which repaints the preview through the
    // index-change connection.
    skinList_->setCurrentIndex(0);
    return true;
}

}  // namespace km::ui
