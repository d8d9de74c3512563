/*
 * Moves a whole parameter block between the caller and the printer. Both directions open the port,
 * send a command chosen by the link's current protocol, pause on the link's clock and close the
 * port again on every path after a successful open. Reading collects into a local block and checks
 * it before the caller sees it; writing refreshes the sum in the caller's own block first.
 */
#include "protocol/param_block_transport.h"

#include "protocol/fixed_commands.h"
#include "protocol/link_io.h"

#include <algorithm>
#include <span>

namespace vorn {
namespace {

/// The printer needs about 200 ms to gather its parameters before the first byte comes.
constexpr int kBlockReplyWaitMs = 200;
// Attempts and interval apply to each read call, so a block that comes in two bursts gets them
// twice.
constexpr int kBlockReadAttempts = 2;
constexpr int kBlockReadIntervalMs = 100;
constexpr int kBlockSettleMs = 50;
/// The header switches the printer to receiving a block; give it a moment before the block follows.
constexpr int kBlockHeaderGapMs = 20;

std::span<const std::uint8_t> ReadCommand(int protocol) {
    if (protocol == ProtocolTspl) {
        return kReadParamBlockTspl;
    }
    return kReadParamBlockOther;
}

std::span<const std::uint8_t> WriteHeader(int protocol) {
    if (protocol == ProtocolTspl) {
        return kWriteParamBlockTspl;
    }
    return kWriteParamBlockOther;
}

ParamBlockReadResult Failure(const ProtocolContext& ctx, std::string key, int code) {
    // The text is looked up before key is moved into the result; the other order would look up a
    // moved-from string.
    std::string text = ctx.texts.textOf(key);
    return ParamBlockReadResult{std::move(key), std::move(text), code};
}

} // namespace

ParamBlockReadResult ReadParamBlock(ProtocolContext& ctx, ParamBlock& block) {
    PrinterLink& link = ctx.link;
    const int opened = OpenTsplPort(link);
    if (!OpenSucceeded(opened)) {
        return Failure(ctx, "_Err_OpenPort", opened);
    }
    const int written = link.WritePortWith(SdkKind::Tspl, ReadCommand(link.CurrentProtocol()));
    if (written != SdkOk) {
        CloseTsplPort(link);
        return Failure(ctx, "_Err_WriteData", written);
    }

    link.clock().sleepMs(kBlockReplyWaitMs);
    // Zero-filled so that bytes that never arrive stay zero: the test for a short block relies on
    // zero sum bytes, and with no reply at all byte 0 fails the marker check.
    ParamBlock received{};
    std::uint32_t count = 0;
    int readResult =
        link.ReadPortRetry(received.data(), kParamBlockSize, count, kBlockReadAttempts, kBlockReadIntervalMs);
    link.clock().sleepMs(kBlockSettleMs);
    // Keeps the remaining size below from wrapping around. After a first burst of 128 bytes, the
    // second read asks for 128 more, placed at offset 128.
    count = std::min<std::uint32_t>(count, kParamBlockSize);
    // Some printers send the block in two bursts; a block that stopped short has no sum yet.
    if (count < kParamBlockSize && received[kParamBlockSumOffset] == 0 &&
        received[kParamBlockSumOffset + 1] == 0) {
        std::uint32_t more = 0;
        readResult =
            link.ReadPortRetry(received.data() + count, static_cast<std::uint32_t>(kParamBlockSize - count),
                               more, kBlockReadAttempts, kBlockReadIntervalMs);
    }

    ParamBlockReadResult result{"OK", "OK", SdkOk};
    switch (CheckParamBlock(received)) {
    case ParamBlockCheck::BadMarker:
        result = Failure(ctx, "_Err_ReadData", readResult);
        break;
    case ParamBlockCheck::BadSum:
        result = Failure(ctx, "_Err_CheckSum", SdkOk);
        break;
    case ParamBlockCheck::Ok:
        // The only assignment to the caller's block, so a failed read leaves its old contents in
        // place.
        block = received;
        break;
    }
    CloseTsplPort(link);
    return result;
}

bool WriteParamBlock(ProtocolContext& ctx, ParamBlock& block) {
    PrinterLink& link = ctx.link;
    const int opened = OpenTsplPort(link);
    if (!OpenSucceeded(opened)) {
        ReportTsplOpenFailure(ctx, opened);
        return false;
    }
    // Done only once the port is open: a failed open leaves the block as it was, while a failed
    // write leaves it with the new sum.
    StoreParamBlockSum(block);
    bool ok = link.WritePortWith(SdkKind::Tspl, WriteHeader(link.CurrentProtocol())) == SdkOk;
    if (ok) {
        link.clock().sleepMs(kBlockHeaderGapMs);
        ok = link.WritePortWith(SdkKind::Tspl, block) == SdkOk;
    }
    CloseTsplPort(link);
    return ok;
}

} // namespace vorn
