/*
 * Drives two firmware transfers over one printer link, both built on the same skeleton. Start
 * compares the file with its checked copy, brings the printer into update mode and leaves a TSPL
 * port open; each Step then moves a cursor through the bytes held in memory until Ended closes the
 * port and hands back the outcome. In both classes portOpen_ records whether the job still has a
 * port to close, running_ whether Step may send, and the atomic cancel_ is polled between
 * exchanges. Start must return nullopt before Step can send anything. The helpers at the top turn
 * codes and language keys into outcomes.
 */
#include "transfer/firmware_update.h"

#include "app/printer_selection.h"
#include "catalogue/model_group.h"
#include "platform/text_fill.h"
#include "protocol/frames.h"
#include "protocol/link_io.h"
#include "protocol/text_exchange.h"
#include "transfer/firmware_packets.h"

#include <algorithm>
#include <array>

namespace vorn {
namespace {

/// The key-value pause before the packet size is read, and the packet reply's read.
constexpr int kPacketReplyWaitMs = 10;
// Shared by the packet reply and the package header reply: both hand these two numbers to
// ReadPortRetry as attempts and interval.
constexpr int kReplyAttempts = 5;
constexpr int kReplyIntervalMs = 150;
/// A package body goes out in chunks of this size.
constexpr std::size_t kPackageChunk = 1024;

/// The bytes that put a printer into its update mode without the key-value protocol.
constexpr std::array<std::uint8_t, 4> kBinaryModeCommand = {0x1D, 0x75, 0x55, 0xAA};

/// A message with the SDK code when there is one (a write that failed), the bare text otherwise
/// (a reply that did not come or was refused).
std::string TextWithCode(const TextSource& texts, std::string_view key, int code) {
    return code != SdkOk ? ErrorTextWithCode(texts, key, code) : texts.textOf(key);
}

FirmwareOutcome Outcome(FirmwareOutcome::Kind kind, std::string key, std::string text,
                        std::optional<int> code = std::nullopt) {
    // Brace initialisation follows the declaration order of FirmwareOutcome's fields, so
    // reordering key and text there would swap them here without a compile error.
    return FirmwareOutcome{kind, std::move(key), std::move(text), code};
}

FirmwareOutcome CancelledOutcome() {
    return Outcome(FirmwareOutcome::Kind::Cancelled, "", "");
}

/// The refusal of a file that is no longer the checked copy; nullopt when it still is.
std::optional<FirmwareOutcome> FileChanged(const TextSource& texts, const FirmwareFile& file) {
    // Both Start methods call this before they open the port, so a refused file leaves the printer
    // untouched.
    const FirmwareFileProblem problem = CheckFirmwareFileUnchanged(file);
    if (problem == FirmwareFileProblem::None)
        return std::nullopt;
    // Only the problem is filled in; the other fields of the check keep their defaults when the
    // text is made.
    FirmwareCheck check;
    check.problem = problem;
    return Outcome(FirmwareOutcome::Kind::Failure, std::string(FirmwareProblemKey(problem)),
                   FirmwareProblemText(texts, check));
}

FirmwareOutcome OpenFailure(const TextSource& texts, int code) {
    return Outcome(FirmwareOutcome::Kind::Failure, "_Err_OpenPort",
                   ErrorTextWithCode(texts, "_Err_OpenPort", code), code);
}

/// The failure of a non-zero package result byte: the message of its code, or for a code the table
/// does not know, a text that names the code (an empty box would tell the user nothing).
FirmwareOutcome ResultCodeFailure(const TextSource& texts, std::uint8_t code) {
    const std::string_view key = PackageResultKey(code);
    if (key.empty())
        return Outcome(FirmwareOutcome::Kind::Failure, "FormFirmware_ErrResultCode",
                       ReplaceAll(texts.textOf("FormFirmware_ErrResultCode"), "{0}", std::to_string(code)),
                       code);
    // "FormGDL_err_Storage " ends with a space that the language file's reader drops from its keys.
    std::string_view lookup = key;
    // Only the lookup loses its trailing spaces; the outcome keeps the key exactly as the table
    // gives it, so callers comparing keys see the space.
    while (!lookup.empty() && lookup.back() == ' ')
        lookup.remove_suffix(1);
    return Outcome(FirmwareOutcome::Kind::Failure, std::string(key), texts.textOf(lookup), code);
}

// Needs four readable bytes at p. Each byte is widened to 32 unsigned bits before its shift,
// because a top byte of 0x80 or more shifted by 24 as a plain int would reach the sign bit.
// Example: 00 04 00 00 gives 4 << 8 = 1024.
std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

void ShowFirmwareOutcome(Prompter& prompter, const TextSource& texts, const FirmwareOutcome& outcome) {
    switch (outcome.kind) {
    case FirmwareOutcome::Kind::Success:
        prompter.information(texts.textOf("_MSG_Title_Message"), outcome.text);
        break;
    case FirmwareOutcome::Kind::Failure:
        prompter.error(texts.textOf("_MSG_Title_Error"), outcome.text);
        break;
    // A cancel carries empty key and text, so there is nothing to show.
    case FirmwareOutcome::Kind::Cancelled:
        break;
    }
}

// --- packet update ---------------------------------------------------------------------------------

PacketUpdateOptions PacketUpdateOptionsFor(const PrinterSelection& selection) {
    return PacketUpdateOptions{selection.FeatureSwitchOn("FTNNo_Dfu_Head_BinType1")};
}

PacketUpdate::PacketUpdate(ProtocolContext ctx, FirmwareFile image, PacketUpdateOptions options)
    : ctx_(ctx), image_(std::move(image)), options_(options) {}

// A job dropped in the middle of a transfer still gives its port back; after a normal end Stop
// finds portOpen_ false and closes nothing.
PacketUpdate::~PacketUpdate() {
    Stop();
}

// Code 0 means that the link worked but the answer was missing, short or refused: the message is
// then the bare text and the outcome carries no code.
FirmwareOutcome PacketUpdate::IoError(int code) const {
    return Outcome(FirmwareOutcome::Kind::Failure, "FormDownloadFont_ErrIO",
                   TextWithCode(ctx_.texts, "FormDownloadFont_ErrIO", code),
                   code != SdkOk ? std::optional<int>(code) : std::nullopt);
}

// The bar counts packets while the label counts kilobytes, so the two need not advance in the same
// proportion.
FirmwareProgress PacketUpdate::Progress() const {
    std::string label = ctx_.texts.textOf("FormDownloadFont_lblProgressInfo");
    label = ReplaceAll(std::move(label), "{1}", std::to_string(totalKb_));
    label = ReplaceAll(std::move(label), "{2}", std::to_string(kbSent_));
    return FirmwareProgress{index_, packetCount_, std::move(label)};
}

// Can be called repeatedly: the flag is cleared with the close, so the port is closed once per
// open. The counters stay as they are, which lets Progress still report how far the transfer came.
void PacketUpdate::Stop() {
    running_ = false;
    if (portOpen_) {
        ctx_.link.ClosePort();
        portOpen_ = false;
    }
}

FirmwareStep PacketUpdate::Ended(FirmwareOutcome outcome) {
    Stop();
    FirmwareStep step;
    step.again = false;
    step.progress = Progress();
    step.end = std::move(outcome);
    return step;
}

// Entered with the TSPL port open, and leaves it open again on success. On failure portOpen_ tells
// the caller's Stop whether a port is left to close.
std::optional<FirmwareOutcome> PacketUpdate::enterUpdateMode() {
    PrinterLink& link = ctx_.link;
    Clock& clock = link.clock();
    if (options_.enterOtaByDo) {
        // The printer restarts into its update mode and is gone for a while; its answer to the
        // command, if any, does not matter. The port is reopened until the printer is back.
        WriteFrame(ctx_, BuildDoFrame("\"enter_ota\"", ctx_.codePage));
        // The limit counts from after the command and includes the time spent inside the open
        // calls. With opens that fail at once, tries come after about 1, 2, 3 seconds and so on,
        // and the one at about 15 seconds is the last; its code is the one reported.
        const std::uint64_t start = clock.tickMs();
        for (;;) {
            clock.sleepMs(kReopenIntervalMs);
            if (cancelled())
                return CancelledOutcome();
            // The old connection is given up before each try. Clearing the flag as well keeps a
            // failed reopen from being closed a second time by Stop.
            link.ClosePort();
            portOpen_ = false;
            const int rc = link.OpenPortWith(SdkKind::Tspl, link.CurrentPortString());
            if (OpenSucceeded(rc)) {
                portOpen_ = true;
                return std::nullopt;
            }
            // Unsigned difference: right across a wrap of the tick counter.
            if (static_cast<std::uint32_t>(clock.tickMs() - start) >=
                static_cast<std::uint32_t>(kReopenLimitMs))
                return IoError(rc);
        }
    }
    // Unlike the command above, a failed write ends the attempt here, since this way makes a
    // single reopen after a fixed pause and has no loop to wait in.
    const int written = link.WritePort(kBinaryModeCommand);
    if (written != SdkOk)
        return IoError(written);
    clock.sleepMs(kModeSwitchWaitMs);
    if (cancelled())
        return CancelledOutcome();
    link.ClosePort();
    portOpen_ = false;
    const int rc = link.OpenPortWith(SdkKind::Tspl, link.CurrentPortString());
    if (!OpenSucceeded(rc))
        return IoError(rc);
    portOpen_ = true;
    return std::nullopt;
}

std::optional<FirmwareOutcome> PacketUpdate::Start() {
    // Clearing the flag lets a cancelled job be started again; it also means that a cancel
    // requested before Start is forgotten.
    cancel_ = false;
    running_ = false;
    if (auto changed = FileChanged(ctx_.texts, image_))
        return changed;
    PrinterLink& link = ctx_.link;
    const int opened = link.OpenPortWith(SdkKind::Tspl, link.CurrentPortString());
    if (!OpenSucceeded(opened))
        return OpenFailure(ctx_.texts, opened);
    portOpen_ = true;

    // Every failure after the first open goes through this, so that a port still held is closed
    // before the outcome reaches the caller.
    auto fail = [this](FirmwareOutcome outcome) {
        Stop();
        return std::optional<FirmwareOutcome>(std::move(outcome));
    };
    if (auto failed = enterUpdateMode())
        return fail(std::move(*failed));

    // The packet size: the key-value request of the current language with its own release.
    const int again = link.OpenPort(link.CurrentPortString());
    // portOpen_ is still true from the mode switch, so a failure here closes the port through
    // Stop.
    if (!OpenSucceeded(again))
        return fail(IoError(again));
    std::array<std::uint8_t, 4> size{};
    const int received = ReadGetvalBytes(ctx_, "\"pack_length\"", size);
    // Taken before the release, so the code reported is the one the read left behind, whatever the
    // release does to it.
    const int readResult = link.LastResult();
    link.ReleasePort();
    portOpen_ = false;
    // A longer answer is not this answer; a size of 0 would never end the transfer.
    if (received != static_cast<int>(size.size()))
        return fail(IoError(received < 0 ? readResult : SdkOk));
    // The four bytes arrive lowest first: 00 02 00 00 stands for packets of 512 bytes.
    packetSize_ = LittleEndian32(size.data());
    if (packetSize_ == 0)
        return fail(IoError());
    if (cancelled())
        return fail(CancelledOutcome());

    const int reopened = link.OpenPortWith(SdkKind::Tspl, link.CurrentPortString());
    if (!OpenSucceeded(reopened))
        return fail(IoError(reopened));
    portOpen_ = true;
    // The size must be known and non-zero by now, because the packet count and every later payload
    // length derive from it.
    packetCount_ = OtaPacketCount(image_.bytes.size(), packetSize_);
    totalKb_ = KbCount(image_.bytes.size());
    kbSent_ = 0;
    index_ = 0;
    // Set last, once the port is open and the counters are ready, because Step refuses to send
    // while it is false.
    running_ = true;
    return std::nullopt;
}

// Returns how many bytes arrived, at most kOtaReplySize; fewer means silence, a lost line or a
// cancel, which the caller tells apart. The buffer must hold kOtaReplySize bytes.
std::uint32_t PacketUpdate::readReply(std::uint8_t* reply, bool last) {
    PrinterLink& link = ctx_.link;
    // After the last packet the printer checks the whole image before it answers.
    const int rounds = last ? kLastReplyRounds : 1;
    std::uint32_t got = 0;
    for (int round = 0; round < rounds; ++round) {
        // The pause comes before each round but the first, so 30 rounds add 29 pauses of 500 ms,
        // 14.5 seconds, on top of the waiting inside ReadPortRetry.
        if (round > 0) {
            link.clock().sleepMs(kLastReplyIntervalMs);
            if (cancelled())
                break;
        }
        // Each round appends after what came before, so a reply that arrives in pieces over the
        // rounds is read whole and in order.
        std::uint32_t count = 0;
        const int rc = link.ReadPortRetry(reply + got, static_cast<std::uint32_t>(kOtaReplySize) - got, count,
                                          kReplyAttempts, kReplyIntervalMs);
        // The count is capped at the room that was left, so got cannot pass the buffer's end.
        // Example for an 8-byte reply: 3 bytes in one round leave room for 5, and the next round
        // writes from reply + 3.
        got += std::min<std::uint32_t>(count, static_cast<std::uint32_t>(kOtaReplySize) - got);
        if (got == kOtaReplySize || rc != SdkOk)
            break; // complete, or the line is gone
    }
    return got;
}

FirmwareStep PacketUpdate::Step() {
    if (cancelled())
        return Ended(CancelledOutcome());
    // Reached when Start has not succeeded, when the transfer is already over, or when there are
    // no packets to send; nothing is written in these cases.
    if (!running_ || index_ >= packetCount_)
        return Ended(IoError());
    PrinterLink& link = ctx_.link;
    const std::uint32_t length = OtaPayloadLength(image_.bytes.size(), packetSize_, index_);
    kbSent_ += KbCount(length);
    const std::vector<std::uint8_t> packet = BuildOtaPacket(image_.bytes, index_, packetSize_);
    const int written = link.WritePort(packet);
    if (written != SdkOk)
        return Ended(IoError(written));
    // Advanced before the reply is read, so from here index_ counts packets sent, and equality
    // with packetCount_ marks the last one. A refused packet is therefore included in the final
    // progress.
    ++index_;
    link.clock().sleepMs(kPacketReplyWaitMs);

    std::array<std::uint8_t, kOtaReplySize> reply{};
    const std::uint32_t got = readReply(reply.data(), index_ == packetCount_);
    // Checked before the reply is judged: a cancel cuts the long wait short, and the incomplete
    // reply would otherwise be reported as an I/O error.
    if (cancelled())
        return Ended(CancelledOutcome());
    // A short reply is blamed on the link and carries its last result; a complete reply that is
    // refused gets the bare text, because the link did its work.
    if (!OtaReplyAccepted(std::span<const std::uint8_t>(reply).first(got)))
        return Ended(IoError(got < kOtaReplySize ? link.LastResult() : SdkOk));
    if (index_ < packetCount_) {
        FirmwareStep step;
        step.again = true;
        step.delayMs = kFirmwareTimerMs;
        step.progress = Progress();
        return step;
    }
    return Ended(
        Outcome(FirmwareOutcome::Kind::Success, "_DownloadSuccess", ctx_.texts.textOf("_DownloadSuccess")));
}

// --- package download ------------------------------------------------------------------------------

PackageDownloadOptions PackageDownloadOptionsFor(const PrinterSelection& selection) {
    return PackageDownloadOptions{InGroup(selection.App().CurrentModel, selection.List("UpdateRestart"))};
}

PackageDownload::PackageDownload(ProtocolContext ctx, FirmwareFile package, PackageDownloadOptions options)
    : ctx_(ctx), package_(std::move(package)), options_(options) {
    // Reads the member, since the parameter has been moved from by now. The total is thus known
    // before Start, unlike the packet count of PacketUpdate.
    totalSteps_ = PackageTotalSteps(package_.sections);
}

PackageDownload::~PackageDownload() {
    Stop();
}

FirmwareOutcome PackageDownload::Failure(std::string_view key, std::optional<int> code) const {
    // A code of 0 stays in the outcome but is left out of the text.
    return Outcome(
        FirmwareOutcome::Kind::Failure, std::string(key),
        code && *code != SdkOk ? ErrorTextWithCode(ctx_.texts, key, *code) : ctx_.texts.textOf(key), code);
}

FirmwareProgress PackageDownload::Progress() const {
    std::string label = ctx_.texts.textOf("FormGDL_lblProgressInfo");
    label = ReplaceAll(std::move(label), "{1}", std::to_string(totalSteps_));
    label = ReplaceAll(std::move(label), "{2}", std::to_string(stepsDone_));
    return FirmwareProgress{stepsDone_, totalSteps_, std::move(label)};
}

void PackageDownload::Stop() {
    running_ = false;
    if (portOpen_) {
        ctx_.link.ClosePort();
        portOpen_ = false;
    }
}

FirmwareStep PackageDownload::Ended(FirmwareOutcome outcome) {
    Stop();
    FirmwareStep step;
    step.again = false;
    step.progress = Progress();
    step.end = std::move(outcome);
    return step;
}

std::optional<FirmwareOutcome> PackageDownload::Start() {
    cancel_ = false;
    running_ = false;
    if (auto changed = FileChanged(ctx_.texts, package_))
        return changed;
    PrinterLink& link = ctx_.link;
    // do "dfu" through the current language's object, which is released afterwards.
    const int opened = link.OpenPort(link.CurrentPortString());
    if (!OpenSucceeded(opened))
        return OpenFailure(ctx_.texts, opened);
    const int sent = WriteFrame(ctx_, BuildDoFrame("\"dfu\"", ctx_.codePage));
    // Released before the result is looked at, so both paths give the port back. portOpen_ is
    // still false here, which is why the early returns need no Stop.
    link.ReleasePort();
    if (sent != SdkOk)
        return Failure("FormGDL_ErrIO", sent);

    const int reopened = link.OpenPortWith(SdkKind::Tspl, link.CurrentPortString());
    if (!OpenSucceeded(reopened))
        return OpenFailure(ctx_.texts, reopened);
    portOpen_ = true;
    // The cursor goes back to the first header, so a second Start sends the package from its
    // beginning.
    phase_ = Phase::Header;
    offset_ = 0;
    bodyEnd_ = 0;
    stepsDone_ = 0;
    running_ = true;
    return std::nullopt;
}

// Waits inside a single Step: the first read comes at once and each further one after a second, so
// a silent printer holds the caller for 100 seconds or more. A cancel is noticed after each pause.
FirmwareStep PackageDownload::endOfPackage() {
    PrinterLink& link = ctx_.link;
    std::uint8_t code = 0;
    int tries = 0;
    bool received = false;
    for (tries = 1; tries <= kEndReadTries; ++tries) {
        if (tries > 1) {
            link.clock().sleepMs(kEndReadIntervalMs);
            if (cancelled())
                return Ended(CancelledOutcome());
        }
        std::uint32_t count = 0;
        const int rc = link.ReadPort(&code, 1, count);
        // The byte count decides, not the return code: a result byte of 0 is a valid answer and
        // must not be confused with silence.
        if (count >= 1) {
            received = true;
            break;
        }
        if (rc != SdkOk)
            break; // the line is gone: no result will come
    }
    if (!received)
        return Ended(Failure("_Err_ReadData"));
    if (code == 0 && tries == kEndReadTries)
        return Ended(Failure("_Err_ReadData"));
    if (code == 0) {
        std::string text = ctx_.texts.textOf("_DownloadSuccess");
        if (options_.restartMessage)
            text += "\r\n" + ctx_.texts.textOf("msgRP");
        return Ended(Outcome(FirmwareOutcome::Kind::Success, "_DownloadSuccess", std::move(text)));
    }
    return Ended(ResultCodeFailure(ctx_.texts, code));
}

FirmwareStep PackageDownload::Step() {
    if (cancelled())
        return Ended(CancelledOutcome());
    if (!running_)
        return Ended(Failure("FormGDL_ErrIO"));
    PrinterLink& link = ctx_.link;
    const std::vector<std::uint8_t>& bytes = package_.bytes;
    // Tested before the phase, so after the last chunk the next call goes straight to the result
    // without a turn to another header.
    if (offset_ >= bytes.size())
        return endOfPackage();

    FirmwareStep step;
    step.again = true;
    step.delayMs = kFirmwareTimerMs;
    if (phase_ == Phase::Header) {
        // The file was checked whole, so a full header and its body are there.
        const std::span<const std::uint8_t> header(bytes.data() + offset_, kPackageHeaderSize);
        // Bytes 4 to 7 of the header hold the body length, lowest byte first. bodyEnd_ is the
        // offset just past that body, where the next header starts or the package ends.
        bodyEnd_ = offset_ + kPackageHeaderSize + LittleEndian32(header.data() + 4);
        offset_ += kPackageHeaderSize;
        phase_ = Phase::Body;
        const int written = link.WritePort(header);
        if (written != SdkOk)
            return Ended(Failure("FormGDL_ErrIO", written));
        link.clock().sleepMs(kHeaderReplyWaitMs);
        std::uint8_t code = 0;
        std::uint32_t count = 0;
        const int rc = link.ReadPortRetry(&code, 1, count, kReplyAttempts, kReplyIntervalMs);
        // No byte at all is a read failure, with the link's code if there is one; a byte other
        // than 0 is the printer refusing the section before any of its body is sent.
        if (count == 0)
            return Ended(Failure("_Err_ReadData", rc != SdkOk ? std::optional<int>(rc) : std::nullopt));
        if (code != 0)
            return Ended(ResultCodeFailure(ctx_.texts, code));
        // A header counts as a step only once the printer has accepted it.
        ++stepsDone_;
    } else if (offset_ < bodyEnd_) {
        // The last chunk is cut at the body's end so that it never runs into the next header. A
        // body of 2500 bytes goes out as 1024, 1024 and 452, which with its header makes four
        // counted steps. No reply is read between chunks.
        const std::size_t n = std::min(kPackageChunk, bodyEnd_ - offset_);
        const int written = link.WritePort(std::span<const std::uint8_t>(bytes.data() + offset_, n));
        if (written != SdkOk)
            return Ended(Failure("FormGDL_ErrIO", written));
        offset_ += n;
        ++stepsDone_;
    } else {
        // This turn sends nothing and adds no step; the next call writes the header that starts at
        // offset_. A section with an empty body comes here right after its header, unless it is
        // the last.
        phase_ = Phase::Header;
    }
    step.progress = Progress();
    return step;
}

} // namespace vorn
