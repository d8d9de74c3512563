#pragma once
// T_frmNetworkSearch: the search for network printers behind the printer manager's "Search network"
// button. The search (fleet/network_discovery) runs on a thread of its own; each printer it finds is
// added to the list as it comes, Stop cancels it, and Use (or a double click) hands the chosen printer
// back to the manager, which fills its network panel.

#include "fleet/network_discovery.h"

#include <QDialog>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vorn {

class Localization;
class TextSource;

/// The text the IP address box takes for a found printer: the address, with ":port" when it is not
/// the printer port 9100.
std::string NetworkAddressText(const FoundPrinter& printer);
/// The language column: the language's name, or "FormNetworkSearch_LanguageUnknown" when the printer
/// took the connection but did not answer.
std::string FoundLanguageText(const TextSource& texts, const FoundPrinter& printer);
/// The "found by" column: "FormNetworkSearch_ViaDnsSd" or "FormNetworkSearch_ViaSweep", then the
/// service name when the printer announced one.
std::string FoundViaText(const TextSource& texts, const FoundPrinter& printer);

class T_frmNetworkSearch : public QDialog {
    Q_OBJECT
public:
    /// Starts searching when first shown.
    T_frmNetworkSearch(const Localization& texts, DiscoveryOptions options, QWidget* parent = nullptr);
    /// Cancels a search still running and waits for it (every wait of the search is bounded).
    ~T_frmNetworkSearch() override;

    /// Printers found so far, in the list's order.
    const std::vector<FoundPrinter>& Found() const { return found_; }
    /// The printer chosen with Use; nullopt before.
    const std::optional<FoundPrinter>& Picked() const { return picked_; }
    /// True while the search runs.
    bool Searching() const { return searching_; }
    /// True once the search was started (on the first show).
    bool Started() const { return started_; }
    /// Asks a running search to end; the list keeps what came.
    void Stop();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void StartSearch();
    void AddFound(const FoundPrinter& printer);
    /// The status line: how many were found and, when DNS-SD was asked for but could not run, that it
    /// could not.
    void SearchEnded(bool cancelled, bool dnsSdMissing);
    void btnUseClick();

    const Localization& texts_;
    DiscoveryOptions options_;
    std::vector<FoundPrinter> found_;
    std::optional<FoundPrinter> picked_;
    std::atomic<bool> cancel_{false};
    bool searching_ = false;
    bool started_ = false;
    std::thread worker_;

    QTreeWidget* lvFound_;
    QLabel* lblStatus_;
    QPushButton* btnStop_;
    QPushButton* btnUse_;
    QPushButton* btnClose_;
};

} // namespace vorn
