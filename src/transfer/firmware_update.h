#pragma once
// The two firmware transfers as jobs driven one step at a time: the packet update (a BIN image in
// OtaPackets, each answered by the printer) and the package download (each section header answered
// with a result byte, the bodies in 1024-byte chunks, one result for the whole package). Start()
// puts the printer into its update mode; Step() sends one packet, header or chunk and says whether
// and when to run again. The firmware windows drive Step() from a timer through their worker; vornctl
// drives it in a loop. Every read is bounded, so a printer that falls silent ends the transfer as
// failed, never as a success.
//
//     PacketUpdate job(ctx, file, options);
//     if (auto failed = job.Start()) { show(*failed); return; }
//     for (;;) { auto step = job.Step(); show(step.progress); if (!step.again) { show(*step.end); break; }
//                ctx.link.clock().sleepMs(step.delayMs); }
//
// Neither job touches a window or shows a message: they return outcomes, which the caller shows.

#include "protocol/context.h"
#include "transfer/firmware_file.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

class PrinterSelection;

/// The interval of the firmware windows' send timer: the pause between two steps.
inline constexpr int kFirmwareTimerMs = 10;

/// How a firmware transfer (or its start) ended.
struct FirmwareOutcome {
    enum class Kind { Success, Failure, Cancelled };
    Kind kind = Kind::Failure;
    std::string key;         ///< language key of the message ("_DownloadSuccess", "FormGDL_ErrIO", ...)
    std::string text;        ///< the message as it is shown
    std::optional<int> code; ///< the SDK result code, or the printer's result byte
    bool succeeded() const { return kind == Kind::Success; }
};

/// Shows an outcome as the firmware windows do: a success as information (caption
/// "_MSG_Title_Message"), a failure as an error box ("_MSG_Title_Error"); a cancel shows nothing.
void ShowFirmwareOutcome(Prompter& prompter, const TextSource& texts, const FirmwareOutcome& outcome);

/// What the progress bar and label show.
struct FirmwareProgress {
    std::uint32_t position = 0;
    std::uint32_t maximum = 0;
    std::string label;
};

/// What one step did.
struct FirmwareStep {
    bool again = false; ///< run Step() again after delayMs
    int delayMs = kFirmwareTimerMs;
    FirmwareProgress progress;
    std::optional<FirmwareOutcome> end; ///< set when the transfer is over (again is then false)
};

/// The switches of the packet update.
struct PacketUpdateOptions {
    /// "FTNNo_Dfu_Head_BinType1": update mode by do "enter_ota" and a reopened port (else by the
    /// bytes 1D 75 55 AA and a 4-second wait).
    bool enterOtaByDo = false;
};
PacketUpdateOptions PacketUpdateOptionsFor(const PrinterSelection& selection);

/// The packet update of a BIN image (the "BIN" method).
class PacketUpdate {
public:
    /// Rounds of the long wait for the last packet's reply, and their interval.
    static constexpr int kLastReplyRounds = 30;
    static constexpr int kLastReplyIntervalMs = 500;
    /// The reopen loop after do "enter_ota": one try per second for up to 15 seconds.
    static constexpr int kReopenIntervalMs = 1000;
    static constexpr int kReopenLimitMs = 15000;
    /// The pause after 1D 75 55 AA while the printer restarts into its update mode.
    static constexpr int kModeSwitchWaitMs = 4000;

    PacketUpdate(ProtocolContext ctx, FirmwareFile image, PacketUpdateOptions options);
    ~PacketUpdate();
    PacketUpdate(const PacketUpdate&) = delete;
    PacketUpdate& operator=(const PacketUpdate&) = delete;

    /// Checks that the file is still the checked copy, opens the TSPL port, switches the printer into
    /// its update mode, asks the packet size ("pack_length", exactly 4 bytes, not 0) and opens the
    /// port again. nullopt when the packets can go; else why not (the port is then closed). Nothing
    /// is sent for a file that changed.
    std::optional<FirmwareOutcome> Start();
    /// Sends the next packet and reads its reply (the last packet's reply may take up to 30 rounds).
    /// A write that fails, a reply that does not come or is not accepted ends the transfer with the
    /// I/O error; after the last packet it ends with "_DownloadSuccess". The port is closed at the end.
    FirmwareStep Step();
    /// Ends the transfer at once (the cancel button, the close button): closes the port it holds.
    /// Must not run while Start() or Step() runs on another thread.
    void Stop();
    /// From any thread: a running Start() or Step() ends at its next pause as cancelled.
    void RequestCancel() { cancel_ = true; }

    FirmwareProgress Progress() const;
    std::uint32_t PacketSize() const { return packetSize_; }
    std::uint32_t PacketCount() const { return packetCount_; }
    std::uint32_t PacketsSent() const { return index_; }
    std::uint32_t TotalKb() const { return totalKb_; }
    std::uint32_t KbSent() const { return kbSent_; }
    bool Running() const { return running_; }
    const FirmwareFile& Image() const { return image_; }

private:
    FirmwareOutcome IoError(int code = 0) const;
    FirmwareStep Ended(FirmwareOutcome outcome);
    bool cancelled() const { return cancel_.load(); }
    std::optional<FirmwareOutcome> enterUpdateMode();
    /// Reads the 8-byte reply into `reply`; the last packet's reply gets the long wait.
    std::uint32_t readReply(std::uint8_t* reply, bool last);

    ProtocolContext ctx_;
    FirmwareFile image_;
    PacketUpdateOptions options_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    bool portOpen_ = false;
    std::uint32_t packetSize_ = 0;
    std::uint32_t packetCount_ = 0;
    std::uint32_t totalKb_ = 0;
    std::uint32_t kbSent_ = 0;
    std::uint32_t index_ = 0;
};

/// The switches of the package download.
struct PackageDownloadOptions {
    /// The model is listed under "UpdateRestart": the success message asks for a restart.
    bool restartMessage = false;
};
PackageDownloadOptions PackageDownloadOptionsFor(const PrinterSelection& selection);

/// The package download of a firmware package.
class PackageDownload {
public:
    /// The header reply: a 100 ms pause, then 5 reads 150 ms apart.
    static constexpr int kHeaderReplyWaitMs = 100;
    /// The result of the whole package: up to 101 reads 1000 ms apart (a printer checks and writes
    /// its flash before it answers).
    static constexpr int kEndReadTries = 101;
    static constexpr int kEndReadIntervalMs = 1000;

    PackageDownload(ProtocolContext ctx, FirmwareFile package, PackageDownloadOptions options);
    ~PackageDownload();
    PackageDownload(const PackageDownload&) = delete;
    PackageDownload& operator=(const PackageDownload&) = delete;

    /// Checks that the file is still the checked copy, sends do "dfu" (its own open and release) and
    /// opens the TSPL port. nullopt when the sections can go; else why not.
    std::optional<FirmwareOutcome> Start();
    /// One header (answered with a result byte), one body chunk, the turn to the next header, or the
    /// end (the result of the whole package). The port is closed at the end.
    FirmwareStep Step();
    /// As PacketUpdate::Stop.
    void Stop();
    void RequestCancel() { cancel_ = true; }

    FirmwareProgress Progress() const;
    std::uint32_t TotalSteps() const { return totalSteps_; }
    std::uint32_t StepsDone() const { return stepsDone_; }
    bool Running() const { return running_; }
    const FirmwareFile& Package() const { return package_; }

private:
    enum class Phase { Header, Body };
    FirmwareStep Ended(FirmwareOutcome outcome);
    FirmwareOutcome Failure(std::string_view key, std::optional<int> code = std::nullopt) const;
    FirmwareStep endOfPackage();
    bool cancelled() const { return cancel_.load(); }

    ProtocolContext ctx_;
    FirmwareFile package_;
    PackageDownloadOptions options_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    bool portOpen_ = false;
    Phase phase_ = Phase::Header;
    std::size_t offset_ = 0;
    std::size_t bodyEnd_ = 0;
    std::uint32_t totalSteps_ = 0;
    std::uint32_t stepsDone_ = 0;
};

} // namespace vorn
