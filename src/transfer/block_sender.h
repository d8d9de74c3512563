#pragma once
// Sending a byte image to the printer in TransferBlocks: write a block, wait the pause of the
// transfer's pacing, read the 12-byte reply with bounded retries, check it, go on. The storage and
// font managers run the whole loop on a worker thread (RunBlockTransfer) and watch its counters; the
// user-font download drives one BlockSender a step at a time from a window timer.
//
// The shared transfer state is what a window reads while a worker sends: the counters and the cancel
// flag are atomics; the image is written only before the worker starts.

#include "device/printer_link.h"
#include "transfer/transfer_block.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

/// One set of transfer counters for the storage manager and the font manager.
struct TransferState {
    /// What is sent (the printer bitmap, a file's bytes, a language command and a file).
    std::vector<std::uint8_t> image;
    /// Bytes per block and the KB a block counts for in the progress texts.
    std::size_t blockSize = kTransferPayload;
    int kbPerBlock = 1;
    std::atomic<int> totalBlocks{0};
    std::atomic<int> sentBlocks{0};
    std::atomic<bool> cancelFlag{false};
    /// The last remaining-capacity value read, in bytes.
    std::atomic<long long> remainingCapacity{0};
    /// The file type whose list the sender refreshes (the storage manager's combo index).
    int fileType = 0;

    /// SentBlocks 0, TotalBlocks 0, the block size and KB per block of the next transfer.
    void Reset(std::size_t blockBytes, int kb) {
        sentBlocks = 0;
        totalBlocks = 0;
        blockSize = blockBytes;
        kbPerBlock = kb;
    }
};

/// How a block transfer ended.
enum class SendOutcome {
    Completed,
    Cancelled,   ///< the cancel flag was found set before a block
    WriteFailed, ///< a block could not be written (the link's LastResult tells why)
    ReplyFailed, ///< a reply of the wrong length, with the wrong echo, or refusing the block
    BadChecksum, ///< a reply whose own sum is wrong
};

struct SendResult {
    SendOutcome outcome = SendOutcome::Completed;
    std::uint32_t block = 0; ///< the block that failed (or the number sent for Completed)
    ReplyCheck check = ReplyCheck::Accepted;
    int code = 0; ///< the write's result code for WriteFailed
};

/// One transfer, block by block, on the open port. The writes and reads go through the object that
/// holds the port.
class BlockSender {
public:
    /// `image` must outlive the sender.
    BlockSender(PrinterLink& link, std::span<const std::uint8_t> image, const TransferPacing& pacing);

    std::size_t Blocks() const { return blocks_; }
    /// Blocks written so far.
    std::size_t Written() const { return next_; }
    bool Done() const { return next_ >= blocks_; }

    /// Writes the next block. False when the write failed (its code is the link's LastResult).
    bool WriteNext();
    /// The pause due after the block just written: the first pause after block 0, else the pause.
    int PauseAfterWrite() const;
    /// Reads the reply to the block just written (bounded attempts) and checks it.
    ReplyCheck ReadReply();

private:
    PrinterLink& link_;
    std::span<const std::uint8_t> image_;
    TransferPacing pacing_;
    std::size_t blocks_;
    std::size_t next_ = 0;
    std::vector<std::uint8_t> block_;
};

/// The worker loop: before every block, ends with Cancelled when `state.cancelFlag` is set; writes the
/// block, counts it in `state.sentBlocks`, waits, reads and checks the reply. Sends `state.image`.
/// Sets `state.totalBlocks` first. The first failure ends the loop; nothing is shown here.
SendResult RunBlockTransfer(PrinterLink& link, TransferState& state, const TransferPacing& pacing);

} // namespace vorn
