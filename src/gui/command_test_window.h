#pragma once
// T_frmCommandTest: the command console. Five pages of commands as text or hexadecimal, send, send
// and read, loop send, read, load a file into a page, and for DPL printers the control codes. The
// conversions and exchanges live in tools/console_text and tools/command_console; every exchange
// runs on the window's worker, and the loop send is driven one step at a time by a timer, so the
// window stays responsive and may close at any time.

#include "gui/tool_dialog.h"
#include "tools/command_console.h"

#include <QTimer>
#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vorn {

class AppState;

/// Opens the console modally for the current printer; afterwards the TSPL printer object is created
/// again for the selected printer (a failure is shown).
void ShowCommandTestWindow(AppState& app, QWidget* parent);

class T_frmCommandTest : public ToolDialog {
    Q_OBJECT
public:
    explicit T_frmCommandTest(AppState& app, QWidget* parent = nullptr);
    ~T_frmCommandTest() override;

    /// Stops a loop and closes the port before the window closes (after a running step ended).
    void done(int result) override;

    // --- what tests read --------------------------------------------------------------------------
    CommandConsole& Console() { return *console_; }
    ConsoleDataType DataType() const;
    /// The text of page `index` (0..4).
    QString PageText(int index) const;
    QPlainTextEdit* Page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    bool Looping() const { return looping_; }
    /// True once the opening exchange ended.
    bool Shown() const { return showDone_; }
    /// Loads `path` into the current page (the load button asks for the path first).
    void LoadFile(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void InitLanguage();
    void ShowOpened(const ConsoleShowResult& shown);
    QPlainTextEdit* CurrentPage() const;
    std::string CurrentPageText() const;
    void AppendReceived(const std::vector<std::uint8_t>& bytes);
    void ShowLoopCount(int count);
    void SetLoopControls(bool looping);
    void UpdateControlCodeCaption();

    // Event handlers, named as the program names them.
    void btnSendClick();
    void btnReadDataClick();
    void btnLoadFileeClick();
    void btnClearCurTabClick();
    void btnClearAllTabClick();
    void DataTypeClick(ConsoleDataType to);
    void CodeButtonClick(std::size_t button);
    void ControlCodeSetClick(const ControlCodeSet& set);
    void LoopTimerTick();
    void StopLoop();

    AppState& app_;
    std::unique_ptr<CommandConsole> console_;
    QTimer loopTimer_;
    bool looping_ = false;
    bool stopRequested_ = false;
    bool closing_ = false;
    bool shownOnce_ = false;
    bool showDone_ = false;
    ConsoleDataType dataType_ = ConsoleDataType::Hex;

    QTabWidget* PageControl1_;
    std::array<QPlainTextEdit*, 5> pages_{};
    QMenu* PopMenu_;
    QGroupBox* gpbDataType_;
    QRadioButton* rdoHex_;
    QRadioButton* rdoChar_;
    QCheckBox* chkRecycle_;
    QLineEdit* txtRecycleTime_;
    QLabel* lblRecycleTerTime_;
    QLabel* lblRecycleTimes_;
    QCheckBox* chkSendAndRead_;
    QLabel* lblReadDataLen_;
    QLineEdit* txtReadDataLen_;
    QPushButton* btnLoadFilee_;
    QLineEdit* txtFileName_;
    QPushButton* btnSend_;
    QPushButton* btnReadData_;
    QPushButton* btnClearCurTab_;
    QPushButton* btnClearAllTab_;
    QLabel* lblReadData_;
    QPlainTextEdit* memReadData_;
    QGroupBox* gpbControlCode_;
    std::array<QPushButton*, 3> setButtons_{};
    QWidget* pnlCodeButtons_;
    std::array<QPushButton*, 5> codeButtons_{};
    QLabel* lblSendTip_;
    QLabel* lblSendOK_;
    QLabel* lblStatus_;
    QTimer sendOkTimer_;
};

} // namespace vorn
