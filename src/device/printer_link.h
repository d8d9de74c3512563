#pragma once
// The printer link: every exchange with a printer goes through it. It holds one printer object of
// each SDK, the command language and port string of the selected printer, and picks the SDK by the
// command language. Owned by the application state; no lock (the tool windows are modal, and a
// download worker runs while its window waits).

#include "device/sdk.h"
#include "device/traffic_recorder.h"
#include "platform/clock.h"
#include "platform/command_language.h"
#include "platform/prompter.h"
#include "platform/text_source.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

/// "ESC", "TSPL", "CPCL", "ZPL"; the decimal text for any other number (2 gives "2").
std::string ProtocolName(int protocol);

/// "Desc:ESC", "Desc:TSPL", "Desc:STAR", "Desc:CPCL", "Desc:ZPL", "Desc:EPL"; "Desc:" + number else.
std::string ProtocolDescriptor(int protocol);

/// A failure text with its code: the text of `key`, ":" and the decimal code, then, on a second line,
/// what the code means in the user's language ("Could not open the port:-14" LF "Connection refused:
/// ..."). Every message that shows a result code uses it.
std::string ErrorTextWithCode(const TextSource& texts, std::string_view key, int code);

/// What a result code means, in the user's language (language key "_ErrCodeHint_" + the code, a
/// minus sign written "m": "_ErrCodeHint_m14"); "" for 0 and for codes without a text.
std::string ResultCodeHint(const TextSource& texts, int code);

/// The language key of a code's hint ("_ErrCodeHint_m14", "_ErrCodeHint_5").
std::string ResultCodeHintKey(int code);

/// True for a serial port string: one that carries ",BAUDRATE_" or begins with "COM" (device paths
/// such as "/dev/ttyUSB0,BAUDRATE_9600" hold no "COM", so the text test alone is not enough).
bool IsSerialPortString(std::string_view portString);

/// True for the open results that count as open: 0, and 5 (still open).
constexpr bool OpenSucceeded(int code) {
    return code == SdkOk || code == SdkStillOpen;
}

/// The link holds at most one open port, and that port belongs to the one SDK object that opened it:
/// writes, reads and the close go through that object until the port is closed, whatever the current
/// command language becomes in between (a tool asks the language with the port open and then talks
/// in the answer's language). Before every write the link drops input that is still pending, so a
/// late reply to an earlier question is never read as the answer to the next one. A drop only
/// catches what has already arrived: when the read after a question gave up (nothing came, or less
/// than a reply of known length), that reply may still be on its way, so the next write first waits
/// for it, dropping what arrives, up to kLateReplyWindowMs after the read that gave up (less when the
/// reply comes and the line falls quiet again). Exchanges whose reads get their answer never wait.
class PrinterLink {
public:
    /// How long after a read that gave up on its answer the next write waits for that answer.
    static constexpr int kLateReplyWindowMs = 600;
    /// A late reply is over once the line has been quiet this long after its last bytes.
    static constexpr int kLateReplyQuietMs = 50;
    /// How often the line is looked at while waiting for a late reply.
    static constexpr int kLateReplyPollMs = 10;

    PrinterLink(const SdkSet& sdks, Clock& clock, Prompter& prompter, const TextSource& texts);
    ~PrinterLink();
    PrinterLink(const PrinterLink&) = delete;
    PrinterLink& operator=(const PrinterLink&) = delete;

    // --- printer objects -------------------------------------------------------------------------

    /// Creates the printer object of the SDK of CurrentProtocol for `model` (handle set to nil
    /// first, then PrinterCreator).
    int CreatePrinterObject(std::string_view model);
    /// Fixed-language variants: that SDK whatever the current language.
    int CreateTsplPrinterObject(std::string_view model);
    int CreateCpclPrinterObject(std::string_view model);
    int CreateEscPrinterObject(std::string_view model);
    int CreatePrinterObjectFor(SdkKind kind, std::string_view model);

    /// PrinterDestroy of the object of CurrentProtocol's SDK; -6 when there is none.
    int DestroyPrinterObject();
    int DestroyPrinterObjectFor(SdkKind kind);

    /// The handle of an SDK's object (nullptr when not created); handed to connection objects.
    SdkHandle HandleOf(SdkKind kind) const;

    // --- port ------------------------------------------------------------------------------------

    /// Opens the port through the SDK of CurrentProtocol. TSPL path: a serial port already opened
    /// through the TSPL object gives 0 without an SDK call; a result of 5 closes and opens once
    /// more. -6 when the object is missing. After ReleasePort the object is created again here
    /// with the model it had. When the same port is already open through another SDK object, it
    /// stays there and the answer is 0 (a second open of one device finds it busy, or over TCP
    /// makes a second connection); another port open elsewhere is closed first.
    int OpenPort(std::string_view portString);
    /// As OpenPort, through the object of `kind` whatever the current language.
    int OpenPortWith(SdkKind kind, std::string_view portString);
    /// Closes the open port through the object that opened it (the current object when none is
    /// open); clears ComPortOpen when that was the TSPL object on a serial port.
    int ClosePort();
    /// As ClosePort(); clears ComPortOpen when `portString` is serial.
    int ClosePort(std::string_view portString);

    /// WriteData of the object that holds the open port (the current object when none is open),
    /// after dropping input still pending on it.
    int WritePort(const std::uint8_t* data, std::uint32_t length);
    int WritePort(std::span<const std::uint8_t> data);
    /// ReadData of the object that holds the open port; `count` gets the bytes that arrived (with a
    /// failure such as a disconnect: the bytes that came before it; the result is then the failure).
    /// A read after a question that gets no byte makes the next write wait for a late reply.
    int ReadPort(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count);
    /// A reply of known length: ReadData of `length` bytes (it returns as soon as they are there), then
    /// one look, without waiting, for bytes beyond them: `extra` gets how many more had arrived (they
    /// are dropped). A reply longer than the answer asked for is not that answer; one shorter may
    /// still be on its way, so the next write waits for the rest as after a read that got nothing.
    int ReadPortKnownLength(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count,
                            std::uint32_t& extra);
    /// ReadDataEOF of the object that holds the open port (arguments as the SDK's, after the handle).
    int ReadPortToEnd(std::uint8_t* buffer, int a, std::uint32_t length, std::uint8_t b, std::uint8_t c,
                      std::uint32_t& count);
    /// Write and read through the object of `kind` when no port is open; an open port is always
    /// used through the object that holds it.
    int WritePortWith(SdkKind kind, std::span<const std::uint8_t> data);
    int ReadPortWith(SdkKind kind, std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count);

    /// The TSPL object (or the one holding the open port): up to `attempts` ReadData calls gathering
    /// into `buffer` (never past `length`), stopping when it is full, sleeping `intervalMs` between
    /// attempts. `count` gets the total; returns the result of the last ReadData. Short of `length`,
    /// the next write waits for the rest as after a read that got nothing.
    int ReadPortRetry(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count, int attempts,
                      int intervalMs);

    /// Opens CurrentPortString; true on 0 or 5. Otherwise shows "_Err_OpenPort:<code> (<meaning>)"
    /// under "_MSG_Title_Error" and gives false.
    bool OpenPortOrReport();
    /// The error box of a port that did not open: "_Err_OpenPort:<code> (<meaning>)".
    void ReportOpenFailure(int code);
    /// ClosePort() then DestroyPrinterObject(). The next OpenPort creates the object again.
    int ReleasePort();
    /// True at once when the port is held; else opens CurrentPortString, reporting a failure as
    /// OpenPortOrReport does. Sets PortHeld in both cases (so UnholdPort closes).
    bool HoldPort();
    /// When held: ClosePort() and clear PortHeld.
    void UnholdPort();

    // --- identity --------------------------------------------------------------------------------

    /// TSPL_GetSN of the TSPL object; -6 when it is missing. The call writes its own question, so
    /// input still pending (and a late reply the last read gave up on) is dropped first, as before
    /// every write.
    int ReadSerialNumber(std::array<std::uint8_t, 32>& buffer);
    /// The serial number as text (bytes up to the first byte <= 32); "" on failure.
    std::string ReadSerialNumberText();
    /// GetVidPid: the buffer's non-zero bytes in order, or "" when the call fails.
    std::string ReadUsbIdentity();

    // --- state -----------------------------------------------------------------------------------

    /// Result of the most recent SDK call made by a link operation (-1 before any).
    int LastResult() const { return lastResult_; }
    void SetLastResult(int code) { lastResult_ = code; }
    /// True while a serial port is open through the TSPL object.
    bool ComPortOpen() const { return comPortOpen_; }
    /// True between HoldPort and UnholdPort.
    bool PortHeld() const { return portHeld_; }
    /// The SDK object that holds the open port; nullopt when no port is open through the link.
    std::optional<SdkKind> OpenSdkKind() const { return openKind_; }

    int CurrentProtocol() const { return currentProtocol_; }
    void SetCurrentProtocol(int protocol) { currentProtocol_ = protocol; }
    const std::string& CurrentPortString() const { return currentPortString_; }
    void SetCurrentPortString(std::string portString) { currentPortString_ = std::move(portString); }

    /// The SDK the current language uses.
    SdkKind CurrentSdkKind() const { return SdkKindOfProtocol(currentProtocol_); }

    Clock& clock() const { return clock_; }

    /// Every byte written and read from now on is recorded there (nullptr: nothing is recorded).
    /// The recorder must outlive the link or be taken away first.
    void SetTrafficRecorder(TrafficRecorder* recorder) { traffic_ = recorder; }
    TrafficRecorder* Traffic() const { return traffic_; }

private:
    struct Slot {
        SdkHandle handle = nullptr;
        /// Model of the last successful creation; kept by ReleasePort to create the object again.
        std::optional<std::string> releasedModel;
        std::string model;
    };

    Slot& slot(SdkKind kind);
    const Slot& slot(SdkKind kind) const;
    int record(int code);
    /// The one recording hook of the traffic log: bytes that went through the port in use.
    void trace(TrafficDirection direction, std::span<const std::uint8_t> bytes) const;
    int closeWith(SdkKind kind);
    /// The object reads and writes go through: the holder of the open port, else `fallback`.
    SdkKind ioKind(SdkKind fallback) const { return openKind_.value_or(fallback); }
    /// Forgets the open port when `kind`'s object is destroyed (destroying closes its port).
    void forgetPortOf(SdkKind kind);
    /// ReadData of `kind`'s object (the holder of the open port), traced; no reply bookkeeping.
    int readWith(SdkKind kind, std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count);
    /// Drops input pending on `kind`'s object before a question goes out; after a read that gave up
    /// on its answer, first waits (bounded) for that answer to arrive and drops it too.
    void clearLineBeforeQuestion(SdkKind kind, SdkHandle handle);
    /// After a read: `whole` when it got its answer; otherwise, when a question is open and the line
    /// still works (`result`), its reply may come late.
    void noteRead(int result, bool whole);
    /// A new line or none: nothing asked on it yet.
    void forgetQuestion();

    SdkSet sdks_;
    Clock& clock_;
    Prompter& prompter_;
    const TextSource& texts_;

    std::array<Slot, 3> slots_{};
    int currentProtocol_ = ProtocolTspl;
    std::string currentPortString_ = "USB";
    int lastResult_ = -1;
    bool comPortOpen_ = false;
    bool portHeld_ = false;
    std::optional<SdkKind> openKind_;
    std::string openPortString_;
    TrafficRecorder* traffic_ = nullptr;
    /// A question was written and no read has got its whole answer since.
    bool questionOpen_ = false;
    /// The read after the open question gave up at replyGaveUpAtMs_: its reply may still arrive.
    bool replyMayBeLate_ = false;
    std::uint64_t replyGaveUpAtMs_ = 0;
};

/// Holds the port of the current printer open for one exchange: opens CurrentPortString through one
/// SDK object and closes it through the same object when the guard ends, on every path. A guard that
/// found the port already open (an outer guard or a held port owns it) leaves the close to that owner.
///
///     PortGuard port(link);               // the SDK of the current language
///     if (!port.opened()) { link.ReportOpenFailure(port.result()); return; }
///     ... exchanges ...
class PortGuard {
public:
    /// Opens through the SDK of the current language, or through `kind` when given.
    explicit PortGuard(PrinterLink& link, std::optional<SdkKind> kind = std::nullopt);
    ~PortGuard();
    PortGuard(const PortGuard&) = delete;
    PortGuard& operator=(const PortGuard&) = delete;

    /// True when the open gave 0 or 5.
    bool opened() const { return OpenSucceeded(result_); }
    /// The open's result code.
    int result() const { return result_; }
    /// Closes now when this guard opened the port; the destructor then does nothing.
    void close();

private:
    PrinterLink& link_;
    int result_;
    bool owner_ = false;
};

} // namespace vorn
