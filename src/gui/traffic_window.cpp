/*
 * Shows the recorder's records in a table of five columns and writes them as JSON lines on
 * request. A 300 ms timer calls Refresh, which compares the recorder's count with the one shown
 * last and rebuilds the table only when they differ, so a quiet link costs almost nothing. The
 * table and a save each take their own snapshot, so a saved file can hold records the table has
 * yet to show. ShowTrafficWindow reaches the open window through a QPointer, which turns null once
 * the closed window has deleted itself.
 */
#include "gui/traffic_window.h"

#include "app/app_state.h"
#include "device/traffic_recorder.h"
#include "gui/language_font.h"
#include "gui/qt_text.h"
#include "platform/paths.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace vorn {

namespace {
/// How often an open window looks for new records: quick enough to follow an exchange by eye.
constexpr int kRefreshMs = 300;
} // namespace

QString TrafficPrintable(std::span<const std::uint8_t> bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::uint8_t b : bytes) {
        // The bytes 41 0D 0A 80 come out as A, backslash r, backslash n and a dot. Writing the
        // line ends as two characters keeps a record on one line, so the text can grow past the
        // reserved size.
        if (b == '\r')
            text += QStringLiteral("\\r");
        else if (b == '\n')
            text += QStringLiteral("\\n");
        else if (b >= 0x20 && b < 0x7F)
            text += QChar(b);
        else
            text += QLatin1Char('.');
    }
    return text;
}

std::string TrafficDirectionText(const TextSource& texts, TrafficDirection direction) {
    return texts.textOf(direction == TrafficDirection::Tx ? "FormTraffic_DirTx" : "FormTraffic_DirRx");
}

T_frmTraffic::T_frmTraffic(AppState& app, TrafficRecorder& recorder, QWidget* parent)
    : QDialog(parent), app_(app), recorder_(recorder) {
    setObjectName("T_frmTraffic");
    // The window must be created with new, as closing it deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    const Localization& texts = app_.Texts();
    setWindowTitle(Q(texts.TextOf("FormTraffic_Caption")));
    resize(760, 420);

    lvTraffic_ = new QTableWidget(0, 5, this);
    lvTraffic_->setObjectName("lvTraffic");
    lvTraffic_->setGeometry(8, 8, 744, 364);
    lvTraffic_->setHorizontalHeaderLabels(
        {Q(texts.TextOf("FormTraffic_colTime")), Q(texts.TextOf("FormTraffic_colDirection")),
         Q(texts.TextOf("FormTraffic_colPort")), Q(texts.TextOf("FormTraffic_colHex")),
         Q(texts.TextOf("FormTraffic_colText"))});
    lvTraffic_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTraffic_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTraffic_->verticalHeader()->setVisible(false);
    lvTraffic_->horizontalHeader()->setStretchLastSection(true);
    lvTraffic_->setColumnWidth(0, 80);
    lvTraffic_->setColumnWidth(1, 80);
    lvTraffic_->setColumnWidth(2, 170);
    lvTraffic_->setColumnWidth(3, 260);

    btnSave_ = new QPushButton(Q(texts.TextOf("FormTraffic_btnSave")), this);
    btnSave_->setObjectName("btnSave");
    btnSave_->setGeometry(470, 382, 90, 27);
    connect(btnSave_, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    btnClear_ = new QPushButton(Q(texts.TextOf("FormTraffic_btnClear")), this);
    btnClear_->setObjectName("btnClear");
    btnClear_->setGeometry(566, 382, 90, 27);
    connect(btnClear_, &QPushButton::clicked, this, [this] {
        recorder_.Clear();
        // This is the starting value too: no real count reaches it, so the next Refresh empties
        // the table whatever count Clear leaves.
        shownCount_ = UINT64_MAX;
        Refresh();
    });
    btnClose_ = new QPushButton(Q(texts.TextOf("_Close")), this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setGeometry(662, 382, 90, 27);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
    ApplyLanguageFont(this, texts.Font());

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { Refresh(); });
    refreshTimer_->start();
    // Fills the table at once instead of after the first 300 ms.
    Refresh();
}

void T_frmTraffic::Refresh() {
    // The count is read before the snapshot. A record arriving between the two is already drawn
    // now, and the next tick sees a new count and draws again; in the other order it could be
    // missed.
    const std::uint64_t count = recorder_.Count();
    if (count == shownCount_)
        return;
    shownCount_ = count;
    const auto records = recorder_.Snapshot();
    lvTraffic_->setRowCount(static_cast<int>(records.size()));
    for (int row = 0; row < static_cast<int>(records.size()); ++row) {
        const TrafficRecord& r = records[static_cast<std::size_t>(row)];
        QString hex;
        for (std::uint8_t b : r.bytes)
            hex += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        const QString cells[] = {QString::number(r.tMs), Q(TrafficDirectionText(app_.Texts(), r.direction)),
                                 Q(r.port), hex.trimmed(), TrafficPrintable(r.bytes)};
        // The table owns its items and deletes the one a cell held before, so refilling does not
        // leak.
        for (int column = 0; column < 5; ++column)
            lvTraffic_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    lvTraffic_->scrollToBottom();
}

bool T_frmTraffic::SaveTo(const QString& path) {
    std::string text;
    for (const auto& record : recorder_.Snapshot())
        text += TrafficJsonLine(record) + "\n";
    return paths::replaceFileAtomically(S(path), text, 0600u);
}

void T_frmTraffic::btnSaveClick() {
    const QString path = QFileDialog::getSaveFileName(this, Q(app_.Texts().TextOf("FormTraffic_btnSave")),
                                                      QStringLiteral("traffic.jsonl"));
    // A cancelled dialog returns an empty path.
    if (path.isEmpty())
        return;
    if (!SaveTo(path))
        app_.prompter().error(app_.Texts().TextOf("_MSG_Title_Error"),
                              app_.Texts().TextOf("FormTraffic_SaveFailed") + S(path));
}

void ShowTrafficWindow(AppState& app, TrafficRecorder& recorder, QWidget* parent,
                       QPointer<T_frmTraffic>& open) {
    if (open.isNull()) {
        open = new T_frmTraffic(app, recorder, parent);
        open->show();
    }
    // Runs for a new window as well as for one already open, which may lie behind others.
    open->raise();
    open->activateWindow();
}

} // namespace vorn
