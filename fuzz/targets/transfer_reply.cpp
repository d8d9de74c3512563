// Replies to transfer blocks (storage, fonts, user fonts) and to firmware packets.
#include "fuzz_input.h"
#include "transfer/firmware_packets.h"
#include "transfer/transfer_block.h"

#include <array>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.Byte();
    const std::size_t received = in.Byte() % 20;
    const auto blockBytes = in.Take(in.Byte());
    std::array<std::uint8_t, kTransferReplySize> reply{};
    const auto replyBytes = in.Take(kTransferReplySize);
    std::copy(replyBytes.begin(), replyBytes.end(), reply.begin());
    const auto rule = (choice & 1) ? ReplyRule::UserFont : ReplyRule::ExactLength;
    const ReplyCheck check = CheckTransferReply(blockBytes, reply, received, rule);
    // The reply a printer builds for a block is accepted; a refusal status is never.
    if (blockBytes.size() >= 8) {
        const auto good = BuildTransferReply(blockBytes, 0);
        if (CheckTransferReply(blockBytes, good, kTransferReplySize, rule) != ReplyCheck::Accepted)
            std::abort();
    }
    if (check == ReplyCheck::Accepted && (reply[8] != 0 || reply[9] != 0))
        std::abort(); // a refused block is never taken for a stored one
    (void)OtaReplyAccepted(in.Rest());
    (void)PackageResultKey(choice);
    return 0;
}
