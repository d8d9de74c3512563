#pragma once
// The command console's exchanges: the DPL questions when it opens, send (once, or as a loop driven
// one step at a time by the window's timer or by vornctl), read, and switching the control-code set
// of a DPL printer. All traffic goes through the TSPL printer object. A send keeps the port open, so
// an answer that comes later can still be read with Read; a loop holds it until it stops, and Read,
// a set switch, Close and the destructor close it. Messages go through the context's Prompter.
//
// One exchange at a time: the window runs every call on its worker, vornctl in order.

#include "protocol/context.h"
#include "tools/console_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

/// The SDK model name the console creates its TSPL printer object for.
inline constexpr std::string_view kConsoleSdkModel = "Kerno";
/// The wait before a one-shot send reads the answer.
inline constexpr int kConsoleSendReadWaitMs = 1000;
/// The wait before a loop step reads the answer.
inline constexpr int kConsoleLoopReadWaitMs = 100;
/// Read attempts and their interval of the Read button.
inline constexpr int kConsoleReadAttempts = 2;
inline constexpr int kConsoleReadIntervalMs = 100;

/// What the console found when it opened.
struct ConsoleShowResult {
    int createResult = 0;        ///< creating the TSPL object (a failure was shown; the window stays usable)
    bool asked = false;          ///< the DPL questions were asked
    bool portOpened = true;      ///< false when the port did not open for them (message shown)
    bool readFailed = false;     ///< a DPL printer gave no control-code set (message shown)
    std::string printerLanguage; ///< the answer to "ppl"
    std::string controlCodes;    ///< the answer to "control_codes"
    /// The control-code group and the code buttons are shown (a DPL printer).
    bool showControlCodes = false;
};

/// The outcome of a send, a read or a loop step.
struct ConsoleExchange {
    /// False when nothing was written: an empty page, a page that does not convert, a port that did
    /// not open, or a failed write (each reported).
    bool sent = false;
    std::vector<std::uint8_t> written;  ///< the SendBuffer
    std::vector<std::uint8_t> received; ///< what arrived (appended to the receive area)
    bool readFailed = false;            ///< a read was asked and nothing came (one-shot: "_Err_ReadData")
    int lastResult = 0;
    /// Hexadecimal pieces of which only the low 8 bits were sent.
    std::vector<HexPiece> truncated;
    /// Loop step: whether to run again, and after how many milliseconds.
    bool again = false;
    int nextMs = 0;
    int loopCount = 0;
};

/// A send's options.
struct ConsoleSendOptions {
    ConsoleDataType type = ConsoleDataType::Hex;
    /// Read up to this many bytes after the send; nullopt: no read.
    std::optional<std::uint32_t> readLength;
    /// Wait before the read (kConsoleSendReadWaitMs once, kConsoleLoopReadWaitMs in a loop).
    std::optional<int> readWaitMs;
    /// A one-shot send shows "SendTip" after the write.
    bool showTip = true;
};

class CommandConsole {
public:
    /// `askDpl`: ask the printer whether it runs DPL when the console opens (the window: the model is in
    /// GroupConsoleDpl; vornctl control-codes: always).
    CommandConsole(ProtocolContext ctx, bool askDpl);
    /// Closes a port the console still holds.
    ~CommandConsole();
    CommandConsole(const CommandConsole&) = delete;
    CommandConsole& operator=(const CommandConsole&) = delete;

    /// The window's show: the TSPL object for "Kerno", then for askDpl the questions "ppl" and (for a
    /// "dpl" answer) "control_codes" on a port opened and closed for them. Resets LoopCount.
    ConsoleShowResult Show();

    /// A DPL printer: asked, and the printer answered "dpl".
    bool DplPrinter() const { return dpl_; }
    /// The current control-code set; null when none is known.
    const ControlCodeSet* CurrentSet() const { return set_; }
    /// The set a DPL printer's placeholders are replaced with; null for other printers.
    const ControlCodeSet* PlaceholderSet() const { return dpl_ ? set_ : nullptr; }
    const std::string& PrinterLanguageReply() const { return printerLanguage_; }
    const std::string& ControlCodeReply() const { return controlCodes_; }
    int LoopCount() const { return loopCount_; }
    bool Looping() const { return looping_; }
    /// True while the console holds the port open.
    bool PortHeld() const { return port_.has_value(); }
    /// The bytes of the last prepared send.
    const std::vector<std::uint8_t>& SendBuffer() const { return sendBuffer_; }

    /// The bytes `page` sends in `type` on this printer (placeholders of a DPL printer replaced).
    ConsoleBytes Prepare(std::string_view page, ConsoleDataType type) const;

    /// One send: prepares the page (a failure is shown and nothing goes out), opens the port when it is
    /// not held (failure shown), writes, shows "SendTip", and with a read length waits and reads;
    /// nothing read shows "_Err_ReadData". The port stays open.
    ConsoleExchange Send(std::string_view page, const ConsoleSendOptions& options);

    /// Starts a loop send: prepares the page and opens the port as Send does, writes nothing yet.
    /// False when it cannot start (reported).
    bool StartLoop(std::string_view page, ConsoleDataType type, int intervalMs,
                   std::optional<std::uint32_t> readLength);
    /// One tick: writes SendBuffer, counts it, and with a read length waits 100 ms and reads what came
    /// (nothing is no error). A failed write ends the loop (reported, port closed). `again` and
    /// `nextMs` say when the next tick is due.
    ConsoleExchange LoopStep();
    /// Ends the loop and closes the port.
    void StopLoop();

    /// The Read button: opens the port when not held, reads up to `length` bytes (two attempts 100 ms
    /// apart), closes the port.
    ConsoleExchange Read(std::uint32_t length);

    /// A set button: the switch command on the open port, the chosen set made current, "SendOkTip" and
    /// "msgSRP" shown, do "reset_printer", the port closed. False when the port did not open or the
    /// command could not be written (reported); the set then stays.
    bool SwitchControlCodes(const ControlCodeSet& chosen);

    /// Closes the port (window closing).
    void Close();

private:
    bool openPort();
    void showError(const std::string& text);

    ProtocolContext ctx_;
    bool askDpl_;
    bool dpl_ = false;
    const ControlCodeSet* set_ = nullptr;
    std::string printerLanguage_;
    std::string controlCodes_;
    std::vector<std::uint8_t> sendBuffer_;
    int loopCount_ = 0;
    bool looping_ = false;
    int intervalMs_ = 1000;
    std::optional<std::uint32_t> loopReadLength_;
    std::optional<PortGuard> port_;
};

/// The main window after the console closed: the TSPL object created again for "Lirnet", "Lirnox",
/// "Pesk" or "Osselo" when the SDK model name is in GroupSdkLirnet, GroupSdkLirnox, GroupSdkPesk or
/// GroupSdkOsselo, else for the SDK model name itself. A failure shows "_Err_CreatePrinter" with its
/// code; the result is returned.
int RecreatePrinterObjectAfterConsole(ProtocolContext& ctx, const std::string& mapModel);

} // namespace vorn
