#pragma once
// The framed block every byte image travels in to the printer's storage, and the printer's 12-byte
// answer to each block.
//
// TransferBlock (little-endian; P is the payload size of the transfer):
//   0  4  magic DD CC BB AA
//   4  4  block index from 0
//   8  2  payload length L = min(P, bytes left)
//  10  P  L bytes of the image from index x P, then P - L fill bytes
//  10+P 2 16-bit byte sum of bytes 0 .. 9 + P
// TransferReply: the first 8 bytes of the block echoed, a 16-bit status (0 = accepted), the 16-bit sum
// of reply bytes 0 .. 9.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

inline constexpr std::array<std::uint8_t, 4> kTransferMagic{0xDD, 0xCC, 0xBB, 0xAA};
/// Block header before the payload, and the whole reply.
inline constexpr std::size_t kTransferHeaderSize = 10;
inline constexpr std::size_t kTransferReplySize = 12;
/// The payload size every user of the block transfer sends.
inline constexpr std::size_t kTransferPayload = 1024;

/// How the first check of a reply is made.
enum class ReplyRule {
    ExactLength, ///< exactly 12 bytes must have arrived (storage and font manager)
    UserFont,    ///< 12 bytes arrived, or reply byte 11 is not 0 (user-font download)
};

/// What a user of the block transfer sends and how it waits for each answer.
struct TransferPacing {
    std::size_t payload = kTransferPayload;
    std::uint8_t fill = 0x00;
    int firstPauseMs = 200; ///< after writing block 0
    int pauseMs = 200;      ///< after writing every later block
    int replyAttempts = 5;
    int replyIntervalMs = 150;
    ReplyRule rule = ReplyRule::ExactLength;
};

/// The storage manager's worker: fill 0x00, 200 ms after each block, 5 reads 150 ms apart.
inline constexpr TransferPacing kStoragePacing{kTransferPayload,      0x00, 200, 200, 5, 150,
                                               ReplyRule::ExactLength};
/// The font manager's worker: as the storage manager, the reads 300 ms apart.
inline constexpr TransferPacing kFontPacing{kTransferPayload, 0x00, 200, 200, 5, 300, ReplyRule::ExactLength};
/// The user-font download: fill 0xFF, 1000 ms after the first block and 30 ms after the others.
inline constexpr TransferPacing kUserFontPacing{kTransferPayload,   0xFF, 1000, 30, 5, 150,
                                                ReplyRule::UserFont};

/// Number of blocks for `size` bytes: size div P, plus one for a remainder. Pure.
std::size_t TransferBlockCount(std::size_t size, std::size_t payload);

/// Block `index` of `image`: P + 12 bytes, also for the last block. Pure.
std::vector<std::uint8_t> BuildTransferBlock(std::span<const std::uint8_t> image, std::uint32_t index,
                                             std::size_t payload, std::uint8_t fill);

/// The verdict on a block's reply.
enum class ReplyCheck {
    Accepted,
    WrongLength, ///< not the 12 bytes of a reply
    WrongEcho,   ///< bytes 0 .. 7 are not those of the block
    BadStatus,   ///< the printer refused the block
    BadChecksum, ///< the reply's own sum is wrong
};

/// Checks the reply to `block`: `reply` is the 12-byte read buffer (zero where nothing arrived) and
/// `received` the bytes that arrived. The checks run in order: length (by `rule`), echo, status, sum.
/// Status and sum are checked whatever the read call reported: a block the printer refused is never
/// taken for a stored one. Pure.
ReplyCheck CheckTransferReply(std::span<const std::uint8_t> block,
                              std::span<const std::uint8_t, kTransferReplySize> reply, std::size_t received,
                              ReplyRule rule);

/// The reply a printer gives to `block` with `status` (for the simulator and tests). Pure.
std::array<std::uint8_t, kTransferReplySize> BuildTransferReply(std::span<const std::uint8_t> block,
                                                                std::uint16_t status);

} // namespace vorn
