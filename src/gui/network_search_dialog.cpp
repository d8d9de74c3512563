/*
 * Runs a printer search on a worker thread and lists each find in a modal window, from which the
 * user can pick one. The worker touches no widget: it queues AddFound and SearchEnded to the
 * window's own thread, so found_, the list and the status line are changed only there. The one
 * piece of state both threads use while searching is the atomic cancel_, which Stop sets and the
 * search gets a pointer to. Closing or picking only asks the search to end; the destructor waits
 * for the thread.
 */
#include "gui/network_search_dialog.h"

#include "app/localization.h"
#include "device/printer_link.h"
#include "gui/language_font.h"
#include "gui/qt_text.h"
#include "platform/log_sink.h"
#include "platform/text_fill.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace vorn {

std::string NetworkAddressText(const FoundPrinter& printer) {
    return printer.port == 9100 ? printer.address : printer.address + ":" + std::to_string(printer.port);
}

std::string FoundLanguageText(const TextSource& texts, const FoundPrinter& printer) {
    return printer.protocol ? ProtocolName(*printer.protocol)
                            : texts.textOf("FormNetworkSearch_LanguageUnknown");
}

// A via other than the two known words is shown as it is. A sweep find named "Lab" gives the sweep
// text followed by ": Lab"; without a name the colon is left out too.
std::string FoundViaText(const TextSource& texts, const FoundPrinter& printer) {
    std::string via = printer.via;
    if (printer.via == "dns-sd")
        via = texts.textOf("FormNetworkSearch_ViaDnsSd");
    else if (printer.via == "sweep")
        via = texts.textOf("FormNetworkSearch_ViaSweep");
    // The service name is the printer's own, shown as it announces itself.
    return printer.name.empty() ? via : via + ": " + printer.name;
}

T_frmNetworkSearch::T_frmNetworkSearch(const Localization& texts, DiscoveryOptions options, QWidget* parent)
    : QDialog(parent), texts_(texts), options_(std::move(options)) {
    setObjectName("T_frmNetworkSearch");
    setModal(true);
    setWindowTitle(Q(texts_.TextOf("FormNetworkSearch_Caption")));
    setFixedSize(520, 340);

    lvFound_ = new QTreeWidget(this);
    lvFound_->setObjectName("lvFound");
    lvFound_->setGeometry(8, 8, 504, 246);
    lvFound_->setRootIsDecorated(false);
    lvFound_->setHeaderLabels(
        {Q(texts_.TextOf("FormNetworkSearch_colAddress")), Q(texts_.TextOf("FormNetworkSearch_colPort")),
         Q(texts_.TextOf("FormNetworkSearch_colLanguage")), Q(texts_.TextOf("FormNetworkSearch_colVia"))});
    lvFound_->setColumnWidth(0, 160);
    lvFound_->setColumnWidth(1, 70);
    lvFound_->setColumnWidth(2, 90);
    connect(lvFound_, &QTreeWidget::itemDoubleClicked, this, [this] { btnUseClick(); });
    connect(lvFound_, &QTreeWidget::itemSelectionChanged, this,
            [this] { btnUse_->setEnabled(!lvFound_->selectedItems().isEmpty()); });

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName("lblStatus");
    // Two lines: the count, and why DNS-SD could not look when it could not.
    lblStatus_->setGeometry(8, 258, 504, 40);
    lblStatus_->setWordWrap(true);

    btnStop_ = new QPushButton(Q(texts_.TextOf("FormNetworkSearch_btnStop")), this);
    btnStop_->setObjectName("btnStop");
    btnStop_->setGeometry(230, 304, 90, 27);
    connect(btnStop_, &QPushButton::clicked, this, [this] { Stop(); });
    btnUse_ = new QPushButton(Q(texts_.TextOf("FormNetworkSearch_btnUse")), this);
    btnUse_->setObjectName("btnUse");
    btnUse_->setGeometry(326, 304, 90, 27);
    btnUse_->setEnabled(false);
    connect(btnUse_, &QPushButton::clicked, this, [this] { btnUseClick(); });
    btnClose_ = new QPushButton(Q(texts_.TextOf("_Close")), this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setGeometry(422, 304, 90, 27);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageFont(this, texts_.Font());
}

T_frmNetworkSearch::~T_frmNetworkSearch() {
    // Set before the join, or the join would wait for the whole search instead of a cancelled one.
    cancel_ = true;
    // Joined before the QObject goes, so no queued call can reach a half-destroyed window; the calls
    // still queued are dropped with the object.
    if (worker_.joinable())
        worker_.join();
}

void T_frmNetworkSearch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once. A second start would assign to a worker_ that is still
    // joinable, which ends the program.
    if (!started_)
        StartSearch();
}

void T_frmNetworkSearch::StartSearch() {
    started_ = true;
    searching_ = true;
    btnStop_->setEnabled(true);
    lblStatus_->setText(Q(texts_.TextOf("FormNetworkSearch_Searching")));
    worker_ = std::thread([this] {
        const DiscoveryReport report = DiscoverPrinters(
            options_,
            [this](const FoundPrinter& printer) {
                // The printer is captured by value because the queued call runs later, when the
                // callback's reference may be gone.
                QMetaObject::invokeMethod(
                    this, [this, printer] { AddFound(printer); }, Qt::QueuedConnection);
            },
            &cancel_);
        const bool cancelled = report.cancelled;
        const bool dnsSdMissing = options_.dnsSd && !report.dnsSd.available;
        if (dnsSdMissing)
            logMessage(LogLevel::Info, "fleet", "DNS-SD: " + report.dnsSd.error);
        // Queued after DiscoverPrinters has returned, so the AddFound calls queued before it run
        // first and the count in the status line includes them.
        QMetaObject::invokeMethod(
            this, [this, cancelled, dnsSdMissing] { SearchEnded(cancelled, dnsSdMissing); },
            Qt::QueuedConnection);
    });
}

void T_frmNetworkSearch::AddFound(const FoundPrinter& printer) {
    // found_ and the list grow together and the list is not sorted, so row n of the list is
    // found_[n]. btnUseClick depends on this.
    found_.push_back(printer);
    auto* item = new QTreeWidgetItem(lvFound_);
    item->setText(0, Q(printer.address));
    item->setText(1, QString::number(printer.port));
    item->setText(2, Q(FoundLanguageText(texts_, printer)));
    item->setText(3, Q(FoundViaText(texts_, printer)));
}

void T_frmNetworkSearch::SearchEnded(bool cancelled, bool dnsSdMissing) {
    searching_ = false;
    btnStop_->setEnabled(false);
    const std::string key = cancelled ? "FormNetworkSearch_Stopped" : "FormNetworkSearch_Done";
    std::string status = FillNumbered(texts_.TextOf(key), {std::to_string(found_.size())});
    // Only the sweep could look: a printer that announces itself but is not on a swept network was
    // missed, and the user should know why.
    if (dnsSdMissing)
        status += "  " + texts_.TextOf("_Discover_DnsSdUnavailable");
    lblStatus_->setText(Q(status));
    // The label has a fixed size, so the tooltip repeats the text in case it does not fit.
    lblStatus_->setToolTip(Q(status));
}

// Only sets the flag and returns at once. The Stop button and searching_ change later, in
// SearchEnded.
void T_frmNetworkSearch::Stop() {
    cancel_ = true;
}

void T_frmNetworkSearch::btnUseClick() {
    // Without a current item the index is -1 and nothing is picked.
    const int row = lvFound_->indexOfTopLevelItem(lvFound_->currentItem());
    if (row < 0 || row >= static_cast<int>(found_.size()))
        return;
    picked_ = found_[static_cast<std::size_t>(row)];
    // accept() does not pass through reject(), so the search has to be stopped here as well.
    Stop();
    accept();
}

// The Close button, the Escape key and the window's own close control all come through here;
// picked_ stays empty.
void T_frmNetworkSearch::reject() {
    Stop();
    QDialog::reject();
}

} // namespace vorn
