#pragma once
// TFormNet, the Ethernet settings window, and TfrmAdvancedSettings, the panel of settings only some
// models have, which leads to it. What is read, checked and sent lives in tools/network_settings;
// the exchanges run on the windows' runners.

#include "gui/tool_dialog.h"
#include "tools/network_settings.h"

#include <array>
#include <map>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vorn {

class AppState;

/// Opens TFormNet modally for the current printer of `app`; it reads the settings when it opens.
void ShowNetWindow(AppState& app, QWidget* parent);
/// Opens TfrmAdvancedSettings modally for the current printer of `app`.
void ShowAdvancedSettingsWindow(AppState& app, QWidget* parent);

class TFormNet : public ToolDialog {
    Q_OBJECT
public:
    explicit TFormNet(AppState& app, QWidget* parent = nullptr);

    /// The settings as the fields hold them.
    EthernetSettings Fields() const;
    /// True once the reading on opening has ended (with or without an answer).
    bool ReadDone() const { return readDone_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitLanguage();
    void ShowSettings(const EthernetSettings& settings);
    /// The twelve number fields are enabled exactly when "OFF" is selected.
    void ApplyDhcpRule();
    void btnSetClick();

    AppState& app_;
    bool shownOnce_ = false;
    bool readDone_ = false;

    QLabel* lblDHCP_;
    QComboBox* cmbDHCP_;
    QLabel* lblIPAddress_;
    QLabel* lblSubnet_;
    QLabel* lblDefautGateway_;
    std::array<std::array<QLineEdit*, 4>, 3> fields_{};
    QLabel* lblStatus_;
    QPushButton* btnSet_;
    QPushButton* btnClose_;
};

class TfrmAdvancedSettings : public ToolDialog {
    Q_OBJECT
public:
    explicit TfrmAdvancedSettings(AppState& app, QWidget* parent = nullptr);

    /// The buttons shown for the current model, in their order.
    const std::vector<AdvancedButton>& Shown() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitLanguage();
    void LayOutButtons();
    /// The Ethernet and production-line buttons: the port check through the TSPL object, then the
    /// Ethernet window for the models that have it.
    void OpenEthernet();

    AppState& app_;
    bool shownOnce_ = false;
    std::vector<AdvancedButton> shown_;
    QPushButton* btnBTFunction_;
    QPushButton* btnFactoryPara_;
    QPushButton* btnEthernet_;
};

} // namespace vorn
