/*
 * Splits a byte image into numbered, checksummed blocks of one fixed size and judges the printer's
 * answer to each. A sender takes the block count, builds each index in turn and passes the same
 * block back with the reply, since the echo is compared against it. The reply builder mirrors that
 * check from the printer's side. No state is kept between calls.
 */
#include "transfer/transfer_block.h"

#include "protocol/checksums.h"

#include <algorithm>

namespace vorn {

std::size_t TransferBlockCount(std::size_t size, std::size_t payload) {
    if (payload == 0)
        return 0;
    // An empty image gives 0 blocks; 2500 bytes at payload 1024 give 2 + 1 = 3.
    return size / payload + (size % payload != 0 ? 1 : 0);
}

std::vector<std::uint8_t> BuildTransferBlock(std::span<const std::uint8_t> image, std::uint32_t index,
                                             std::size_t payload, std::uint8_t fill) {
    std::vector<std::uint8_t> block(kTransferHeaderSize + payload + 2, fill);
    std::copy(kTransferMagic.begin(), kTransferMagic.end(), block.begin());
    for (std::size_t i = 0; i < 4; ++i)
        block[4 + i] = static_cast<std::uint8_t>((index >> (8 * i)) & 0xFF);
    const std::size_t offset = static_cast<std::size_t>(index) * payload;
    // The last block carries only the remainder: for 2500 bytes, index 2 starts at 2048 and has
    // length 452 (0x01C4), stored as C4 01.
    const std::size_t length = offset < image.size() ? std::min(payload, image.size() - offset) : 0;
    block[8] = static_cast<std::uint8_t>(length & 0xFF);
    block[9] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), length,
                block.begin() + kTransferHeaderSize);
    // Summed last because it covers header, data and fill alike.
    const std::uint16_t sum = ByteSum16(std::span(block).first(kTransferHeaderSize + payload));
    block[kTransferHeaderSize + payload] = static_cast<std::uint8_t>(sum & 0xFF);
    block[kTransferHeaderSize + payload + 1] = static_cast<std::uint8_t>(sum >> 8);
    return block;
}

ReplyCheck CheckTransferReply(std::span<const std::uint8_t> block,
                              std::span<const std::uint8_t, kTransferReplySize> reply, std::size_t received,
                              ReplyRule rule) {
    const bool complete = received == kTransferReplySize;
    // Under UserFont a short count still passes when byte 11 was filled in. The echoed magic alone
    // sums to 0x030E, so an acceptable reply has a nonzero high sum byte.
    if (rule == ReplyRule::ExactLength ? !complete : !(complete || reply[11] != 0))
        return ReplyCheck::WrongLength;
    // The echo ties the reply to this block's index, so a late answer to another index is
    // rejected.
    if (block.size() < 8 || !std::equal(reply.begin(), reply.begin() + 8, block.begin()))
        return ReplyCheck::WrongEcho;
    const std::uint16_t status = static_cast<std::uint16_t>(reply[8] | (reply[9] << 8));
    if (status != 0)
        return ReplyCheck::BadStatus;
    const std::uint16_t sum = static_cast<std::uint16_t>(reply[10] | (reply[11] << 8));
    if (sum != ByteSum16(reply.first(10)))
        return ReplyCheck::BadChecksum;
    return ReplyCheck::Accepted;
}

std::array<std::uint8_t, kTransferReplySize> BuildTransferReply(std::span<const std::uint8_t> block,
                                                                std::uint16_t status) {
    std::array<std::uint8_t, kTransferReplySize> reply{};
    // A block shorter than 8 bytes leaves the rest of the echo zero.
    std::copy_n(block.begin(), std::min<std::size_t>(8, block.size()), reply.begin());
    reply[8] = static_cast<std::uint8_t>(status & 0xFF);
    reply[9] = static_cast<std::uint8_t>(status >> 8);
    const std::uint16_t sum = ByteSum16(std::span(reply).first(10));
    reply[10] = static_cast<std::uint8_t>(sum & 0xFF);
    reply[11] = static_cast<std::uint8_t>(sum >> 8);
    return reply;
}

} // namespace vorn
