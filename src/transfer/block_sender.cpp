/*
 * Sends an image to the printer block by block, waiting for an accepted reply before the next one.
 * For each block RunBlockTransfer calls WriteNext, sleeps for PauseAfterWrite and then calls
 * ReadReply, which checks the answer against the block kept from the write. The first failure or a
 * cancel ends the run, and no block is sent twice.
 */
#include "transfer/block_sender.h"

#include <array>

namespace vorn {

BlockSender::BlockSender(PrinterLink& link, std::span<const std::uint8_t> image, const TransferPacing& pacing)
    : link_(link), image_(image), pacing_(pacing), blocks_(TransferBlockCount(image.size(), pacing.payload)) {
}

bool BlockSender::WriteNext() {
    if (Done())
        return false;
    block_ = BuildTransferBlock(image_, static_cast<std::uint32_t>(next_), pacing_.payload, pacing_.fill);
    const int result = link_.WritePortWith(SdkKind::Tspl, block_);
    if (result != SdkOk)
        return false;
    // Advances only after a successful write, so a failed block is still the next one.
    ++next_;
    return true;
}

int BlockSender::PauseAfterWrite() const {
    // The counter has already moved on: it is 1 after the first block, which gets the longer-named
    // firstPauseMs.
    return next_ <= 1 ? pacing_.firstPauseMs : pacing_.pauseMs;
}

ReplyCheck BlockSender::ReadReply() {
    std::array<std::uint8_t, kTransferReplySize> reply{};
    std::uint32_t count = 0;
    link_.ReadPortRetry(reply.data(), static_cast<std::uint32_t>(reply.size()), count, pacing_.replyAttempts,
                        pacing_.replyIntervalMs);
    return CheckTransferReply(block_, reply, count, pacing_.rule);
}

SendResult RunBlockTransfer(PrinterLink& link, TransferState& state, const TransferPacing& pacing) {
    BlockSender sender(link, state.image, pacing);
    state.totalBlocks = static_cast<int>(sender.Blocks());
    SendResult result;
    while (!sender.Done()) {
        // Looked at only between blocks, so a block already written still gets its reply read.
        if (state.cancelFlag) {
            result.outcome = SendOutcome::Cancelled;
            result.block = static_cast<std::uint32_t>(sender.Written());
            return result;
        }
        if (!sender.WriteNext()) {
            result.outcome = SendOutcome::WriteFailed;
            result.block = static_cast<std::uint32_t>(sender.Written());
            result.code = link.LastResult();
            return result;
        }
        state.sentBlocks = static_cast<int>(sender.Written());
        link.clock().sleepMs(sender.PauseAfterWrite());
        const ReplyCheck check = sender.ReadReply();
        if (check != ReplyCheck::Accepted) {
            result.outcome =
                check == ReplyCheck::BadChecksum ? SendOutcome::BadChecksum : SendOutcome::ReplyFailed;
            // The block is already counted here: a bad reply to the third block gives 3 - 1 = 2,
            // the same zero-based index a failed write of it reports.
            result.block = static_cast<std::uint32_t>(sender.Written() - 1);
            result.check = check;
            return result;
        }
    }
    result.block = static_cast<std::uint32_t>(sender.Written());
    return result;
}

} // namespace vorn
