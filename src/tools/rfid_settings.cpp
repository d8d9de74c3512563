#include "tools/rfid_settings.h"

#include "catalogue/builtin_groups.h"
#include "protocol/frames.h"
#include "protocol/hex_text.h"
#include "protocol/key_table.h"
#include "protocol/text_exchange.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace vorn {
namespace {

/// What DrainReply and the polls read at most.
constexpr std::uint32_t kReplyCapacity = 512;
/// The write job's answer: "ok\0ok\0" or "NG\0NG\0".
constexpr std::uint32_t kWriteReplyLength = 6;

constexpr std::string_view kClsLine = "CLS\r\n";
constexpr std::string_view kPrintLine = "PRINT\r\n";
/// A CPCL label of 240 dots: the encoder of a CPCL printer runs its job on a label like any other.
constexpr std::string_view kCpclLabelStart = "! 0 200 200 240 1\r\n";

constexpr std::string_view kReadFailed = "Lang00010002";
constexpr std::string_view kReadDone = "Lang00010003";
constexpr std::string_view kWriteFailed = "Lang00010004";
constexpr std::string_view kWriteDone = "Lang00010005";
constexpr std::string_view kWriteSent = "Lang00010006";
constexpr std::string_view kCommandFailed = "Lang00010008";
constexpr std::string_view kCommandSent = "Lang00010009";
constexpr std::string_view kCommandSentBusy = "Lang00010010";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

bool BytesEqualNoCase(std::span<const std::uint8_t> bytes, std::string_view text) {
    return EqualNoCase(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text);
}

/// "NG" and a zero byte, or "error": the encoder found no tag or could not do the job.
bool IsEncoderRefusal(std::span<const std::uint8_t> reply) {
    if (reply.size() == 3 && reply[2] == 0 && BytesEqualNoCase(reply.first(2), "NG"))
        return true;
    return reply.size() == 5 && BytesEqualNoCase(reply, "error");
}

/// A text for the log memo: line ends shown as such, so one exchange stays one line.
std::string LogText(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\x1B')
            out += "<ESC>";
        else if (c == '\x1C')
            out += "<FS>";
        else
            out += c;
    }
    return out;
}

std::string ReplyLog(std::span<const std::uint8_t> bytes) {
    return "<- " + LogText(ReplyText(bytes)) + " [" + BytesToHexSpaced(bytes) + "]";
}

/// One job on the port of the current printer: the port opened through the current SDK object (a
/// failure reported by the link) and released on every path, the bounded waits and polls on the
/// link's clock, and the log of what went over the line.
class RfidExchange {
public:
    RfidExchange(ProtocolContext& ctx, const std::atomic<bool>* cancel, std::vector<std::string>& log)
        : ctx_(ctx), link_(ctx.link), cancel_(cancel), log_(log), opened_(link_.OpenPortOrReport()) {}
    ~RfidExchange() {
        // Released, not only closed: the jobs leave no printer object behind (the next open creates
        // it again).
        if (opened_)
            link_.ReleasePort();
    }
    RfidExchange(const RfidExchange&) = delete;
    RfidExchange& operator=(const RfidExchange&) = delete;

    bool opened() const { return opened_; }
    bool cancelled() const { return cancel_ != nullptr && cancel_->load(); }

    /// DrainReply: one read to the end of what is there; its bytes are only logged.
    void Drain() {
        std::array<std::uint8_t, kReplyCapacity> buffer{};
        std::uint32_t count = 0;
        link_.ReadPortToEnd(buffer.data(), 0, kReplyCapacity, 0, 0, count);
        if (count > 0)
            log_.push_back("drop " + ReplyLog(std::span<const std::uint8_t>(buffer).first(count)));
    }

    /// Writes command-language bytes; true when written.
    bool Write(std::string_view text) {
        log_.push_back("-> " + LogText(text));
        const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
        return link_.WritePort(std::span<const std::uint8_t>(data, text.size())) == SdkOk;
    }

    /// setval "rfid_wr" with the job text, never lower-cased; true when written.
    bool SetJob(const std::string& job) {
        log_.push_back("-> setval \"rfid_wr\" \"" + job + "\"");
        return !SendSetvalFrame(ctx_, KeyText(TextKey::RfidWr), job);
    }

    /// do `key` on the open port; true when written.
    bool Do(TextKey key) {
        log_.push_back("-> do " + std::string(KeyText(key)));
        return !SendDoFrame(ctx_, KeyText(key), false);
    }

    /// The prelude of the read and write jobs: do "rfid_print", then CLS (PRINT for one group, nothing
    /// for another); true when all of it was written.
    bool Prelude(const RfidModelRules& rules) {
        if (!Do(TextKey::RfidPrint))
            return false;
        if (rules.noPrelude)
            return true;
        return Write(rules.printPrelude ? kPrintLine : kClsLine);
    }

    /// The label the job runs on, for the printers that need one sent: a CPCL label start, a PRINT.
    bool LabelLines(const RfidModelRules& rules) {
        if (rules.cpclLabel && !Write(kCpclLabelStart))
            return false;
        return !rules.printAfter || Write(kPrintLine);
    }

    /// Sleeps `ms` in steps of the poll interval; false when cancelled on the way.
    bool Wait(int ms) {
        for (int left = ms; left > 0; left -= kRfidPollIntervalMs) {
            if (cancelled())
                return false;
            link_.clock().sleepMs(std::min(left, kRfidPollIntervalMs));
        }
        return !cancelled();
    }

    /// Reads until the first reply with at least one byte, for at most `boundMs`; empty when none
    /// came, the read failed (the port is gone: no answer will follow) or the job was cancelled.
    std::vector<std::uint8_t> Poll(int boundMs) {
        Clock& clock = link_.clock();
        const std::uint64_t deadline = clock.tickMs() + static_cast<std::uint64_t>(boundMs);
        std::array<std::uint8_t, kReplyCapacity> buffer{};
        for (;;) {
            buffer.fill(0);
            std::uint32_t count = 0;
            const int result = link_.ReadPortToEnd(buffer.data(), 0, kReplyCapacity, 0, 0, count);
            if (result != SdkOk) {
                log_.push_back("<- read failed: " + std::to_string(result));
                return {};
            }
            if (count > 0) {
                std::vector<std::uint8_t> reply(buffer.begin(), buffer.begin() + count);
                log_.push_back(ReplyLog(reply));
                return reply;
            }
            if (cancelled() || clock.tickMs() >= deadline)
                return {};
            clock.sleepMs(kRfidPollIntervalMs);
        }
    }

    /// One read of up to `length` bytes to the end of what is there.
    std::vector<std::uint8_t> ReadUpTo(std::uint32_t length) {
        std::vector<std::uint8_t> buffer(length, 0);
        std::uint32_t count = 0;
        link_.ReadPortToEnd(buffer.data(), 0, length, 0, 0, count);
        buffer.resize(count);
        if (!buffer.empty())
            log_.push_back(ReplyLog(buffer));
        return buffer;
    }

private:
    ProtocolContext& ctx_;
    PrinterLink& link_;
    const std::atomic<bool>* cancel_;
    std::vector<std::string>& log_;
    bool opened_;
};

/// The end of a job after the port was opened: the final DrainReply (not for a cancelled job, whose
/// window is going away; the next write drops what is pending anyway), then `message`.
void Finish(RfidExchange& exchange, RfidOutcome& out, std::optional<ToolMessage> message) {
    if (exchange.cancelled()) {
        out.cancelled = true;
        return;
    }
    exchange.Drain();
    out.message = std::move(message);
}

} // namespace

RfidModelRules RfidRulesFor(std::string_view model) {
    RfidModelRules rules;
    rules.noPrelude = InBuiltinGroup(model, BuiltinGroupId::GroupRfidNoPrelude);
    rules.printPrelude = InBuiltinGroup(model, BuiltinGroupId::GroupRfidPrintPrelude);
    rules.cpclLabel = InBuiltinGroup(model, BuiltinGroupId::GroupRfidCpclLabel);
    rules.printAfter = InBuiltinGroup(model, BuiltinGroupId::GroupRfidPrintAfter);
    rules.splitWriteRead = InBuiltinGroup(model, BuiltinGroupId::GroupRfidSplitWriteRead);
    rules.hasVersion = InBuiltinGroup(model, BuiltinGroupId::GroupRfidVersion);
    return rules;
}

std::string RfidJobText(RfidJob job, int readLength, std::string_view data) {
    switch (job) {
    case RfidJob::Read:
        return "r,h,2,1," + std::to_string(readLength);
    case RfidJob::Write:
        return "w,h,2,1," + std::string(data);
    case RfidJob::WriteAndRead:
        break;
    }
    return "s,h,2,1," + std::to_string(readLength) + "," + std::string(data);
}

std::string FilterRfidWriteData(std::string_view typed) {
    std::string out;
    for (char c : typed) {
        if (out.size() == kRfidMaxWriteLength)
            break;
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (digit || letter)
            out.push_back(UpperAscii(c));
    }
    return out;
}

bool IsRfidWriteData(std::string_view data) {
    return data.size() <= kRfidMaxWriteLength && std::all_of(data.begin(), data.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

std::string RfidTypedLengthHint(const TextSource& texts, std::string_view data) {
    if (data.size() % 2 != 0)
        return {};
    return FillPercentS(texts.textOf("Lang00010007"), {std::to_string(data.size() / 2)});
}

std::optional<int> ParseRfidLevel(std::string_view text, int max) {
    text = Trim(text);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

std::optional<int> ParseRfidReadLength(std::string_view text) {
    const auto value = ParseRfidLevel(text, kRfidMaxReadLength);
    if (!value || *value < 1)
        return std::nullopt;
    return value;
}

ToolMessage RfidReadLengthRefused(const TextSource& texts) {
    return {"Lang00010001", FillPercentS(texts.textOf("Lang00010001"), {std::to_string(kRfidMaxReadLength)}),
            true};
}

ToolMessage RfidLevelRefused(const TextSource& texts, RfidLevel level) {
    const bool power = level == RfidLevel::Power;
    const std::string_view key = power ? "Lang00010011" : "Lang00010012";
    const std::string max = std::to_string(power ? kRfidMaxPower : kRfidMaxRssi);
    return {std::string(key), FillPercentS(texts.textOf(key), {"0", max}), false};
}

RfidOutcome RunRfidRead(ProtocolContext& ctx, const RfidModelRules& rules, std::string_view readLength,
                        const std::atomic<bool>* cancel) {
    RfidOutcome out;
    const auto length = ParseRfidReadLength(readLength);
    if (!length) {
        out.message = RfidReadLengthRefused(ctx.texts);
        return out;
    }
    RfidExchange exchange(ctx, cancel, out.log);
    if (!exchange.opened())
        return out;
    out.portOpened = true;
    exchange.Drain();

    if (!exchange.Prelude(rules) || !exchange.SetJob(RfidJobText(RfidJob::Read, *length, ""))) {
        Finish(exchange, out, MessageOf(ctx.texts, kReadFailed, true));
        return out;
    }
    if (!exchange.LabelLines(rules)) {
        Finish(exchange, out, MessageOf(ctx.texts, kWriteFailed, true));
        return out;
    }
    if (!exchange.Wait(kRfidReadWaitMs)) {
        Finish(exchange, out, std::nullopt);
        return out;
    }
    const std::vector<std::uint8_t> reply = exchange.Poll(kRfidReadPollMs);
    if (reply.empty() || IsEncoderRefusal(reply)) {
        Finish(exchange, out, MessageOf(ctx.texts, kReadFailed, true));
        return out;
    }
    out.readResult = ReplyText(reply);
    Finish(exchange, out, MessageOf(ctx.texts, kReadDone, false));
    return out;
}

RfidOutcome RunRfidWrite(ProtocolContext& ctx, const RfidModelRules& rules, std::string_view data,
                         const std::atomic<bool>* cancel) {
    RfidOutcome out;
    if (!IsRfidWriteData(data)) {
        // Only letters and digits stand between the quotes of the job: anything else could end the
        // frame early and send a command of its own.
        out.message = MessageOf(ctx.texts, kWriteFailed, true);
        return out;
    }
    RfidExchange exchange(ctx, cancel, out.log);
    if (!exchange.opened())
        return out;
    out.portOpened = true;
    exchange.Drain();

    if (!exchange.Prelude(rules) || !exchange.SetJob(RfidJobText(RfidJob::Write, 0, data)) ||
        !exchange.LabelLines(rules)) {
        Finish(exchange, out, MessageOf(ctx.texts, kWriteFailed, true));
        return out;
    }
    if (!exchange.Wait(kRfidWriteWaitMs)) {
        Finish(exchange, out, std::nullopt);
        return out;
    }
    const std::vector<std::uint8_t> reply = exchange.ReadUpTo(kWriteReplyLength);
    static constexpr std::uint8_t kOk[] = {'o', 'k', 0, 'o', 'k', 0};
    static constexpr std::uint8_t kNg[] = {'N', 'G', 0, 'N', 'G', 0};
    std::optional<ToolMessage> message;
    if (reply.size() == kWriteReplyLength) {
        if (std::equal(reply.begin(), reply.end(), std::begin(kOk)))
            message = MessageOf(ctx.texts, kWriteDone, false);
        else if (std::equal(reply.begin(), reply.end(), std::begin(kNg)))
            message = MessageOf(ctx.texts, kWriteFailed, true);
    } else if (reply.size() >= 2) {
        const std::string_view head(reinterpret_cast<const char*>(reply.data()), 2);
        if (head == "ok")
            message = MessageOf(ctx.texts, kWriteDone, false);
        else if (head == "NG")
            message = MessageOf(ctx.texts, kWriteFailed, true);
    }
    Finish(exchange, out, message.value_or(MessageOf(ctx.texts, kWriteSent, false)));
    return out;
}

RfidOutcome RunRfidWriteAndRead(ProtocolContext& ctx, const RfidModelRules& rules, std::string_view data,
                                std::string_view readLength, const std::atomic<bool>* cancel) {
    RfidOutcome out;
    const auto length = ParseRfidReadLength(readLength);
    if (!length) {
        out.message = RfidReadLengthRefused(ctx.texts);
        return out;
    }
    if (!IsRfidWriteData(data)) {
        out.message = MessageOf(ctx.texts, kWriteFailed, true);
        return out;
    }
    out.readResult = std::string();
    RfidExchange exchange(ctx, cancel, out.log);
    if (!exchange.opened())
        return out;
    out.portOpened = true;
    exchange.Drain();

    bool sent = exchange.Prelude(rules);
    if (sent && rules.splitWriteRead) {
        sent = exchange.SetJob(RfidJobText(RfidJob::Write, *length, data)) &&
               exchange.SetJob(RfidJobText(RfidJob::Read, *length, data));
    } else if (sent) {
        sent = exchange.SetJob(RfidJobText(RfidJob::WriteAndRead, *length, data));
    }
    if (!sent) {
        Finish(exchange, out, MessageOf(ctx.texts, kWriteFailed, true));
        return out;
    }
    if (!exchange.Wait(kRfidWriteWaitMs)) {
        Finish(exchange, out, std::nullopt);
        return out;
    }
    if (!exchange.LabelLines(rules)) {
        Finish(exchange, out, MessageOf(ctx.texts, kWriteFailed, true));
        return out;
    }
    const std::vector<std::uint8_t> reply = exchange.Poll(kRfidWriteReadPollMs);
    std::optional<ToolMessage> message;
    if (IsEncoderRefusal(reply)) {
        message = MessageOf(ctx.texts, kWriteFailed, true);
    } else if (!reply.empty()) {
        out.readResult = ReplyText(reply);
        if (EqualNoCase(*out.readResult, data))
            message = MessageOf(ctx.texts, kWriteDone, false);
    }
    Finish(exchange, out, message.value_or(MessageOf(ctx.texts, kWriteSent, false)));
    return out;
}

RfidParams ReadRfidParams(ProtocolContext& ctx, const RfidModelRules& rules) {
    RfidParams params;
    RfidExchange exchange(ctx, nullptr, params.log);
    if (!exchange.opened())
        return params;
    params.portOpened = true;
    exchange.Drain();
    params.power = QueryGetvalToEnd(ctx, KeyText(TextKey::RfidPowerLevel), kRfidParamWaitMs);
    params.rssi = QueryGetvalToEnd(ctx, KeyText(TextKey::RfidRssiLevel), kRfidParamWaitMs);
    if (rules.hasVersion)
        params.version = QueryGetvalToEnd(ctx, KeyText(TextKey::RfidVersion), kRfidParamWaitMs);
    params.log.push_back("<- power " + params.power + ", rssi " + params.rssi +
                         (params.version ? ", version " + *params.version : std::string()));
    return params;
}

RfidOutcome WriteRfidLevel(ProtocolContext& ctx, RfidLevel level, std::string_view value) {
    RfidOutcome out;
    const bool power = level == RfidLevel::Power;
    if (!ParseRfidLevel(value, power ? kRfidMaxPower : kRfidMaxRssi)) {
        out.message = RfidLevelRefused(ctx.texts, level);
        return out;
    }
    RfidExchange exchange(ctx, nullptr, out.log);
    if (!exchange.opened())
        return out;
    out.portOpened = true;
    exchange.Drain();

    const std::string_view key = KeyText(power ? TextKey::RfidPowerLevel : TextKey::RfidRssiLevel);
    const std::string text(Trim(value));
    out.log.push_back("-> setval " + std::string(key) + " \"" + text + "\"");
    if (SendSetvalFrame(ctx, key, text)) {
        out.message = MessageOf(ctx.texts, kCommandFailed, true);
        return out;
    }
    ctx.link.clock().sleepMs(kRfidLevelReplyWaitMs);
    const std::vector<std::uint8_t> reply = exchange.ReadUpTo(kReplyCapacity);
    out.message =
        MessageOf(ctx.texts, EqualNoCase(ReplyText(reply), "ok") ? kWriteDone : kCommandSent, false);
    return out;
}

RfidOutcome RunRfidCalibrate(ProtocolContext& ctx) {
    RfidOutcome out;
    RfidExchange exchange(ctx, nullptr, out.log);
    if (!exchange.opened())
        return out;
    out.portOpened = true;
    exchange.Drain();
    out.message = exchange.Do(TextKey::RfidCalibrate) ? MessageOf(ctx.texts, kCommandSentBusy, false)
                                                      : MessageOf(ctx.texts, kCommandFailed, true);
    return out;
}

std::string_view RfidVersionHintKey(bool hasVersion) {
    return hasVersion ? "Lang_All_00010024_11" : "Lang_All_00010023_11";
}

std::string RfidLog::Add(std::string_view text) {
    cleared_ = false;
    if (lines_.size() >= kMaxLines) {
        lines_.clear();
        cleared_ = true;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%03zu:", lines_.size() + 1);
    lines_.push_back(number + std::string(text));
    return lines_.back();
}

} // namespace vorn
