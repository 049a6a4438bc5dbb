/*
 * Builds the seven option pages in tab order, each a concrete page class made with the shared host
 * and parent. kTitles names the tabs for any index that falls to a placeholder page.
 */
#include "ui/pages/option_pages.h"

#include "ui/pages/config_page.h"
#include "ui/pages/effect_page.h"
#include "ui/pages/frame_page.h"
#include "ui/pages/help_page.h"
#include "ui/pages/output_page.h"
#include "ui/pages/placeholder_page.h"
#include "ui/pages/resize_page.h"
#include "ui/pages/signature_page.h"

namespace km::ui {

namespace {
constexpr platform::UiText kTitles[kPageCount] = {
    {"Frame", "액자"},  {"Resize", "크기 조정"}, {"Signature", "서명"}, {"Effect", "효과"},
    {"Output", "출력"}, {"Config", "설정"},      {"Help", "도움말"},
};
}

// Returns raw pointers indexed by PageIndex; with a non-null parent, Qt deletes the pages along
// with it. Each index from 0 to 6 has its own case, so the default branch builds a placeholder
// only for an index without one.
std::array<OptionPage*, kPageCount> CreateOptionPages(PageHost& host, QWidget* parent) {
    std::array<OptionPage*, kPageCount> pages{};
    for (int i = 0; i < kPageCount; ++i) {
        switch (i) {
        case kFramePage: pages[i] = new FramePage(host, parent); break;
        case kEffectPage: pages[i] = new EffectPage(host, parent); break;
        case kResizePage: pages[i] = new ResizePage(host, parent); break;
        case kSignaturePage: pages[i] = new SignaturePage(host, parent); break;
        case kOutputPage: pages[i] = new OutputPage(host, parent); break;
        case kConfigPage: pages[i] = new ConfigPage(host, parent); break;
        case kHelpPage: pages[i] = new HelpPage(host, parent); break;
        default: pages[i] = new PlaceholderPage(host, kTitles[i], parent); break;
        }
    }
    return pages;
}

}  // namespace km::ui
