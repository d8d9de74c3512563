#pragma once
// The scan test of printers that carry a barcode scanner: the tool tells the printer to trigger a
// scan, waits for the scanned text to come back over the printer connection and prints it on a
// label, so one step shows that scanning, the connection and printing work.
//
// The test is a step function: ScanTest::Step runs one trigger attempt (open, trigger, a bounded
// wait for the text, the label when it came, close) and says whether another attempt follows and
// when. The window drives it with a timer (each step on its worker), vornctl with a plain loop.
// A scanner that never answers ends the test after ten attempts of about a second each.

#include "device/printer_link.h"
#include "protocol/context.h"
#include "tools/tool_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

inline constexpr int kScanMaxWidthMm = 108;
inline constexpr std::string_view kScanDefaultWidth = "50";
inline constexpr std::string_view kScanDefaultHeight = "30";
/// The timer between attempts (and before the first).
inline constexpr int kScanAttemptIntervalMs = 100;
/// Attempts before the test gives up.
inline constexpr int kScanMaxAttempts = 10;
/// Within one attempt: a read every 100 ms, at most ten of them and for at most a second in all.
inline constexpr int kScanReadWaitMs = 100;
inline constexpr int kScanReadsPerAttempt = 10;
inline constexpr int kScanAttemptReadBoundMs = 1000;
/// What one read takes at most.
inline constexpr std::uint32_t kScanReplyCapacity = 128;

/// The trigger: the 26 bytes of the do frame of "scan_trigger".
std::vector<std::uint8_t> ScanTriggerCommand();

/// The width field's check: a whole number (blanks around it allowed) from 1 to 108. Not a number (or
/// 0 or less): "FormScanTest_MSGWidthInvalid"; over 108: "FormScanTest_MSGWidthTooLarge" with 108.
/// nullopt when the width is fine.
std::optional<ToolMessage> ScanWidthProblem(const TextSource& texts, std::string_view width);

/// The lines of a scan reply: its bytes other than 0, split at CR LF. A final line break ends the
/// last line rather than starting an empty one.
std::vector<std::string> ScanLines(std::span<const std::uint8_t> reply);

/// The label printing the scan: CLS, SIZE of width and height (in millimetres, as typed; the width
/// trimmed), a TEXT line per scanned line at x 10, y 10 + 40 x i, then PRINT 1; one job in the ANSI
/// code page. Inside a line a double quote becomes the language's escaped quote and other control
/// bytes are dropped, so a scanned code cannot end the text early and add a command of its own.
/// nullopt when width or height cannot be written in the code page.
std::optional<std::vector<std::uint8_t>> BuildScanLabelJob(std::string_view width, std::string_view height,
                                                           const std::vector<std::string>& lines,
                                                           int codePage);

/// The main window's check before it opens the test: the port of the current printer opened through
/// the current SDK object and closed again. The open's result; a failure is shown as
/// "_Err_OpenPort:<code>".
int ScanTestPortCheck(PrinterLink& link);

/// One step's outcome.
struct ScanStep {
    /// True when the test is over (a scan arrived and was printed, or the attempts ran out).
    bool finished = false;
    /// When not finished: the next attempt is due this many milliseconds from now.
    int nextDelayMs = kScanAttemptIntervalMs;
    /// The scanned text (as the reply's bytes, each the character of its code) when one arrived.
    std::optional<std::string> scanned;
    /// True when the label job was written.
    bool printed = false;
};

/// One run of the scan test.
class ScanTest {
public:
    explicit ScanTest(ProtocolContext& ctx) : ctx_(ctx) {}

    enum class StartResult {
        Started,      ///< the first attempt is due after kScanAttemptIntervalMs
        WidthRefused, ///< `Refusal()` holds the message; nothing was opened
        OpenFailed,   ///< the port did not open ("_Err_OpenPort:<code>" shown)
    };

    /// btnScanTestClick: the width check, then the port opened through the TSPL object as a check and
    /// closed again; the attempt counter back to 0.
    StartResult Start(std::string_view width, std::string_view height);
    /// tmrScanTestTimer: one attempt. After ten attempts without a scan, the next call ends the test.
    ScanStep Step();

    bool Running() const { return running_; }
    int Attempts() const { return attempts_; }
    const std::optional<ToolMessage>& Refusal() const { return refusal_; }

private:
    ProtocolContext& ctx_;
    std::string width_;
    std::string height_;
    int attempts_ = 0;
    bool running_ = false;
    std::optional<ToolMessage> refusal_;
};

} // namespace vorn
