#pragma once
// The RFID encoder of a label printer: reading a tag, writing one, writing and reading back in one
// label, the encoder's transmit power and RSSI threshold, its calibration and firmware version.
//
// A job is described by the text value of "rfid_wr" and started with do "rfid_print"; the printer
// answers on the same port once the label went through the encoder, which takes seconds. Every job
// opens the port, drops what is still pending, runs, drops again and releases the port on every
// path. The waits are bounded polls on the link's clock and end early when `cancel` is set, so a
// silent encoder costs at most the job's fixed bound and a closing window need not wait that long.
//
// The functions never show the job's own message: they return it (ToolMessage) for the window to
// show and for vornctl to report. Only a port that does not open is reported by the link itself.
// They never touch a window and may run on a worker thread.

#include "platform/text_source.h"
#include "protocol/context.h"
#include "tools/tool_message.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// Longest write data: 24 hexadecimal characters, the 12 bytes of a tag's EPC.
inline constexpr std::size_t kRfidMaxWriteLength = 24;
/// Read length in bytes: 1 to 12; the field starts with 12.
inline constexpr int kRfidMaxReadLength = 12;
inline constexpr std::string_view kRfidDefaultReadLength = "12";
/// Ranges of the two encoder levels.
inline constexpr int kRfidMaxPower = 150;
inline constexpr int kRfidMaxRssi = 255;
/// The write field's first text in DebugMode.
inline constexpr std::string_view kRfidDebugWriteData = "ABcd0123000043212222DCBA";

/// Bounds of the jobs' waits, in milliseconds.
inline constexpr int kRfidReadWaitMs = 1000;      ///< read: before the first poll
inline constexpr int kRfidReadPollMs = 5000;      ///< read: polls for at most this long
inline constexpr int kRfidWriteWaitMs = 3000;     ///< write, write-and-read: before reading
inline constexpr int kRfidWriteReadPollMs = 6000; ///< write-and-read: polls for at most this long
inline constexpr int kRfidPollIntervalMs = 50;    ///< between polls, and the step of every wait
inline constexpr int kRfidParamWaitMs = 200;      ///< before a level or version reply is read
inline constexpr int kRfidLevelReplyWaitMs = 50;  ///< after a level is set, before its "ok"

/// Which RFID model groups the current model belongs to (the job's shape depends on them).
struct RfidModelRules {
    bool noPrelude = false;      ///< GroupRfidNoPrelude: no CLS/PRINT line before the job
    bool printPrelude = false;   ///< GroupRfidPrintPrelude: PRINT instead of CLS before the job
    bool cpclLabel = false;      ///< GroupRfidCpclLabel: a CPCL label start line after the job
    bool printAfter = false;     ///< GroupRfidPrintAfter: PRINT after the job
    bool splitWriteRead = false; ///< GroupRfidSplitWriteRead: write and read as two jobs
    bool hasVersion = false;     ///< GroupRfidVersion: the encoder's firmware version can be read
};

/// The rules of `model` (the current model) from the built-in RFID groups.
RfidModelRules RfidRulesFor(std::string_view model);

enum class RfidJob { Read, Write, WriteAndRead };

/// The value of "rfid_wr": "r,h,2,1," + length; "w,h,2,1," + data; "s,h,2,1," + length + "," + data.
std::string RfidJobText(RfidJob job, int readLength, std::string_view data);

/// The write field as the user types: ASCII letters and digits only, letters upper-cased, at most 24.
std::string FilterRfidWriteData(std::string_view typed);
/// True when `data` can be a job's data: at most 24 ASCII letters and digits (the DebugMode test data
/// keeps its lower-case letters; typing raises them).
bool IsRfidWriteData(std::string_view data);

/// The typed-length hint below the write field: "Lang00010007" with half the length while the length
/// is even, "" while it is odd.
std::string RfidTypedLengthHint(const TextSource& texts, std::string_view data);

/// The read length field: a whole number 1..12 (blanks around it allowed); nullopt otherwise.
std::optional<int> ParseRfidReadLength(std::string_view text);
/// A level field: a whole number 0..max (blanks around it allowed); nullopt otherwise.
std::optional<int> ParseRfidLevel(std::string_view text, int max);

/// "Lang00010001" with 12: the read length refused.
ToolMessage RfidReadLengthRefused(const TextSource& texts);
/// "Lang00010011" with 0 and 150, or "Lang00010012" with 0 and 255: a level refused.
enum class RfidLevel { Power, Rssi };
ToolMessage RfidLevelRefused(const TextSource& texts, RfidLevel level);

/// How a job ended.
struct RfidOutcome {
    /// False when nothing was sent: the port did not open (the link has shown "_Err_OpenPort"; no
    /// message) or an input was refused first (`message` says which).
    bool portOpened = false;
    /// The job ended early because `cancel` was set; no message.
    bool cancelled = false;
    /// The message the job ends with; nullopt when it ends without one (not opened, cancelled).
    std::optional<ToolMessage> message;
    /// The read result field after the job (read, write-and-read); nullopt leaves it as it was.
    std::optional<std::string> readResult;
    /// Lines for the log memo: bytes dropped, jobs sent, replies.
    std::vector<std::string> log;

    bool Succeeded() const { return message && !message->error; }
};

/// Read button. Refuses a read length out of 1..12 with "Lang00010001" before anything is sent.
/// Otherwise: prelude, the read job, the label lines of the groups, 1 s, then polls of up to 5 s for
/// the tag's data. "NG\0" or "error" or silence: "Lang00010002"; data: the read result and
/// "Lang00010003".
RfidOutcome RunRfidRead(ProtocolContext& ctx, const RfidModelRules& rules, std::string_view readLength,
                        const std::atomic<bool>* cancel = nullptr);

/// Write button with the simultaneous box off: prelude, the write job, the label lines, 3 s, one read
/// of up to 6 bytes. "ok\0ok\0": "Lang00010005"; "NG\0NG\0": "Lang00010004"; anything else (also
/// silence): "Lang00010006", the job was sent and the printer is still at it.
RfidOutcome RunRfidWrite(ProtocolContext& ctx, const RfidModelRules& rules, std::string_view data,
                         const std::atomic<bool>* cancel = nullptr);

/// Write button with the simultaneous box on. Refuses a bad read length as RunRfidRead does.
/// Otherwise: prelude, the combined job (or write then read for the split group), 3 s, the label
/// lines, polls of up to 6 s. "error" or "NG\0": "Lang00010004"; a read-back equal to the data
/// (letter case aside): "Lang00010005"; otherwise "Lang00010006". The read result is cleared first.
RfidOutcome RunRfidWriteAndRead(ProtocolContext& ctx, const RfidModelRules& rules, std::string_view data,
                                std::string_view readLength, const std::atomic<bool>* cancel = nullptr);

/// What the read-parameters button fills in.
struct RfidParams {
    bool portOpened = false;
    std::string power;
    std::string rssi;
    /// nullopt for a model outside GroupRfidVersion (its field is emptied).
    std::optional<std::string> version;
    std::vector<std::string> log;
};

/// Reads "rfid_power_level", "rfid_rssi_level" and, for GroupRfidVersion, "rfid_version" (each read to
/// its end after 200 ms). A key without an answer gives "".
RfidParams ReadRfidParams(ProtocolContext& ctx, const RfidModelRules& rules);

/// One of the two level write buttons. Refuses a value out of range ("Lang00010011"/"Lang00010012",
/// an information box) before anything is sent. Otherwise sets the key to the trimmed text; a failed
/// write gives "Lang00010008"; an "ok" answer "Lang00010005"; any other answer "Lang00010009".
RfidOutcome WriteRfidLevel(ProtocolContext& ctx, RfidLevel level, std::string_view value);

/// Calibrate button: do "rfid_calibrate". "Lang00010010" when sent, "Lang00010008" when the write failed.
RfidOutcome RunRfidCalibrate(ProtocolContext& ctx);

/// The hint key of the version field: "Lang_All_00010024_11" for a model that has one,
/// "Lang_All_00010023_11" for the others.
std::string_view RfidVersionHintKey(bool hasVersion);

/// The log memo: numbered lines ("001:..."), emptied when it would pass 1000 lines.
class RfidLog {
public:
    static constexpr std::size_t kMaxLines = 1000;
    /// Adds one line; returns the numbered line as shown. May empty the log first (Cleared()).
    std::string Add(std::string_view text);
    const std::vector<std::string>& Lines() const { return lines_; }
    /// True when the last Add started over.
    bool Cleared() const { return cleared_; }

private:
    std::vector<std::string> lines_;
    bool cleared_ = false;
};

} // namespace vorn
