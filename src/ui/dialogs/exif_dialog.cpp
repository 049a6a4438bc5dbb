/*
 * Shows the Exif rows of one file of the list in a read-only, two-column table and lets the user
 * step through the list. Show reads the file's metadata and gets its labelled rows from the
 * metadata layer. It then refills the table, widens the columns and window to fit, and appends the
 * rows' text to text_. The arrow buttons call Show with the neighbouring index, and Copy puts
 * text_ on the clipboard. The list is held by reference and its Count is read again on each step.
 */
#include "ui/dialogs/exif_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "metadata/exif_rows.h"
#include "metadata/photo_metadata_reader.h"
#include "ui/file_list.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {
constexpr UiText kCaption{"Exif Information", "사진 Exif 정보"};
constexpr UiText kItemColumn{"Item", "항목"};
constexpr UiText kInformationColumn{"Information", "정보"};
constexpr UiText kCopy{"Copy to Clipboard", "클립보드로 복사"};
constexpr int kItemWidthPx = 90, kInformationWidthPx = 208;
}  // namespace

ExifDialog::ExifDialog(QWidget* owner, const FileList& list, int index) : QDialog(owner), list_(list) {
    setObjectName(QStringLiteral("136"));
    setWindowTitle(Tr(kCaption));
    auto* layout = new QVBoxLayout(this);
    rows_ = new QTableWidget(0, 2, this);
    rows_->setObjectName(QStringLiteral("1023"));
    rows_->setHorizontalHeaderLabels({Tr(kItemColumn), Tr(kInformationColumn)});
    rows_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rows_->horizontalHeader()->resizeSection(0, kItemWidthPx);
    rows_->horizontalHeader()->resizeSection(1, kInformationWidthPx);
    rows_->horizontalHeader()->setStretchLastSection(true);
    rows_->verticalHeader()->hide();
    // Rows are only three pixels taller than a line of the font.
    rows_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 3);
    rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows_->setWordWrap(false);
    // Tab moves on to the buttons; the arrows walk the rows.
    rows_->setTabKeyNavigation(false);
    // The minimum width is the two default column widths plus 24 pixels.
    rows_->setMinimumSize(kItemWidthPx + kInformationWidthPx + 24, 360);
    layout->addWidget(rows_, 1);

    auto* buttons = new QHBoxLayout;
    const auto add = [&](const char* id, const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(id));
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    previous_ = add("1017", QStringLiteral("<"));
    next_ = add("1018", QStringLiteral(">"));
    previous_->setFixedWidth(32);
    next_->setFixedWidth(32);
    QPushButton* copy = add("1019", Tr(kCopy));
    buttons->addStretch(1);
    QPushButton* ok = add("1", Tr(kTextOk));
    ok->setDefault(true);
    layout->addLayout(buttons);
    // Stepping past either end is ignored by Show.
    connect(previous_, &QPushButton::clicked, this, [this] { Show(index_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { Show(index_ + 1); });
    connect(copy, &QPushButton::clicked, this, &ExifDialog::CopyToClipboard);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The first call fills the table for the starting file.
    Show(index);
}

void ExifDialog::Show(int index) {
    const int count = list_.Count();
    // An index out of range leaves the table, text and buttons as they were.
    if (index < 0 || index >= count) return;
    index_ = index;
    metadata::PhotoInfo info;
    metadata::ReadPhotoMetadata(ToPath(list_.PathAt(index)), false, {}, true, info);
    const std::vector<metadata::ExifRow> rows =
        metadata::FillExifList(info, index, count, platform::CurrentUiLanguage());
    // Removes the previous file's rows before adding the new ones.
    rows_->setRowCount(0);
    for (const metadata::ExifRow& row : rows) {
        const int at = rows_->rowCount();
        rows_->insertRow(at);
        rows_->setItem(at, 0, new QTableWidgetItem(ToQString(row.label)));
        auto* value = new QTableWidgetItem(ToQString(row.value));
        // The tooltip shows the whole value where the column cuts it.
        value->setToolTip(value->text());
        rows_->setItem(at, 1, value);
    }
    // Labels such as "Exposure Time" are wider than the column in some fonts: never cut them.
    rows_->resizeColumnToContents(0);
    // Never narrower than the default item width.
    if (rows_->columnWidth(0) < kItemWidthPx) rows_->setColumnWidth(0, kItemWidthPx);
    // Nor values such as a long file name: the window widens to show them, and where the
    // screen is too narrow the column keeps their width and the list scrolls sideways.
    rows_->resizeColumnToContents(1);
    // Example: a value column of 500 gives wanted = 90 + 500 + 24 = 614. A 1920-wide screen (room
    // 1880) keeps the stretch and sets a 614 minimum. A 600-wide screen (room 560) turns the
    // stretch off, sets a 560 minimum, and the table scrolls.
    const int valueWidth = std::max(rows_->columnWidth(1), kInformationWidthPx);
    const int wanted = rows_->columnWidth(0) + valueWidth + 24;
    const QScreen* shownOn = screen();
    // Without a screen, 1024 pixels are assumed.
    const int room = (shownOn ? shownOn->availableGeometry().width() : 1024) - 40;
    rows_->horizontalHeader()->setStretchLastSection(wanted <= room);
    rows_->setColumnWidth(1, valueWidth);
    rows_->setMinimumWidth(std::min(wanted, room));
    // The copy keeps every photo shown since the window opened, in order.
    text_ += metadata::ExifRowsAsText(rows);
    // Each arrow is disabled at its end of the list.
    previous_->setEnabled(index_ > 0);
    next_->setEnabled(index_ < count - 1);
}

// The clipboard gets everything appended so far, not only the current file.
void ExifDialog::CopyToClipboard() { QApplication::clipboard()->setText(ToQString(text_)); }

}  // namespace km::ui
