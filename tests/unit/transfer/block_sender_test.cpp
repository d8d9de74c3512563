// The block sender over the fake SDK and the fake clock: what it writes, how long it waits, how it
// counts, and how each kind of bad reply and a cancel end the transfer.

#include "transfer/block_sender.h"
#include "unit/protocol/link_fixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using ByteVec = std::vector<std::uint8_t>;

// Runs block transfers of a 3000-byte image against scripted replies and a fake clock. The fixture
// opens the TSPL port and fills the image; Block builds the bytes a given index should have on the
// wire, and QueueReply turns the same block into the printer's answer. Most tests hand the whole
// loop to RunBlockTransfer, so their replies are queued beforehand, while the last one steps a
// BlockSender by hand. Results are read from the SDK's written bytes, the slept time and the
// counters in the shared state.
class BlockSenderTest : public LinkFixture {
public:
    BlockSenderTest() {
        // A constructor cannot use gtest's ASSERT macros, which return from the function, so a
        // failed open is reported with EXPECT.
        EXPECT_EQ(link.OpenPortWith(SdkKind::Tspl, "USB"), SdkOk);
        // At 1024 bytes a block this makes three blocks: 1024, 1024 and 952 bytes.
        state.image.resize(3000);
        for (std::size_t i = 0; i < state.image.size(); ++i)
            state.image[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }

    ByteVec Block(std::uint32_t index, std::uint8_t fill = 0x00) const {
        return BuildTransferBlock(state.image, index, 1024, fill);
    }
    // The reply is built from the block's own bytes, so the index and fill must match what the
    // sender wrote. Status 0 means accepted.
    void QueueReply(std::uint32_t index, std::uint16_t status = 0, std::uint8_t fill = 0x00) {
        const auto reply = BuildTransferReply(Block(index, fill), status);
        sdks.tspl.reads.push_back(FakeRead{ByteVec(reply.begin(), reply.end())});
    }

    // Public like the other helpers, because the case lambdas below reach them through a
    // BlockSenderTest reference.
    void QueueRaw(ByteVec bytes) { sdks.tspl.reads.push_back(FakeRead{std::move(bytes)}); }

    TransferState state;
};

TEST_F(BlockSenderTest, SendsEveryBlockAndPacesThem) {
    for (std::uint32_t i = 0; i < 3; ++i)
        QueueReply(i);
    const SendResult r = RunBlockTransfer(link, state, kStoragePacing);
    EXPECT_EQ(r.outcome, SendOutcome::Completed);
    EXPECT_EQ(state.totalBlocks, 3);
    EXPECT_EQ(state.sentBlocks, 3);
    ByteVec expected;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const ByteVec block = Block(i);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    // Equality over the whole stream also proves that nothing is written between or after the
    // blocks.
    EXPECT_EQ(sdks.tspl.written, expected);
    // 200 ms after each block; every reply was there at the first read.
    EXPECT_EQ(clock.sleptMs(), 600u);
}

TEST_F(BlockSenderTest, EveryBadReplyEndsTheTransferAtItsBlock) {
    struct Case {
        const char* name;
        std::function<void(BlockSenderTest&)> script;
        SendOutcome outcome;
        ReplyCheck check;
        // Expected milliseconds: 400 is the 200 ms pause after block 0 and after block 1, with the
        // reply there at the first read. The silent case adds four gaps of 150 ms and comes to
        // 1000.
        std::uint64_t slept;
    };
    const Case cases[] = {
        {"refused block",
         [](BlockSenderTest& t) {
             t.QueueReply(0);
             t.QueueReply(1, 1);
         },
         SendOutcome::ReplyFailed, ReplyCheck::BadStatus, 400},
        {"wrong echo",
         [](BlockSenderTest& t) {
             t.QueueReply(0);
             // Block 1 is answered with block 0's echo once more.
             t.QueueReply(0);
         },
         SendOutcome::ReplyFailed, ReplyCheck::WrongEcho, 400},
        {"bad sum",
         [](BlockSenderTest& t) {
             t.QueueReply(0);
             auto reply = BuildTransferReply(t.Block(1), 0);
             // One bit is flipped after the reply's sum was computed, so the sum no longer fits.
             reply[10] ^= 1;
             t.QueueRaw(ByteVec(reply.begin(), reply.end()));
         },
         SendOutcome::BadChecksum, ReplyCheck::BadChecksum, 400},
        // Silent after block 0: five reads 150 ms apart come back empty.
        {"silent", [](BlockSenderTest& t) { t.QueueReply(0); }, SendOutcome::ReplyFailed,
         ReplyCheck::WrongLength, 200 + 200 + 4 * 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replies left over from one case would be read as answers in the next.
        sdks.tspl.reads.clear();
        // The fake clock keeps adding up over the cases, so each is measured from its own start.
        const std::uint64_t before = clock.sleptMs();
        state.sentBlocks = 0;
        c.script(*this);
        const SendResult r = RunBlockTransfer(link, state, kStoragePacing);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.check, c.check);
        EXPECT_EQ(r.block, 1u);
        EXPECT_EQ(state.sentBlocks, 2); // counted when written
        EXPECT_EQ(clock.sleptMs() - before, c.slept);
    }
}

TEST_F(BlockSenderTest, ACancelStopsBeforeTheNextBlock) {
    state.cancelFlag = true;
    const SendResult r = RunBlockTransfer(link, state, kStoragePacing);
    EXPECT_EQ(r.outcome, SendOutcome::Cancelled);
    EXPECT_TRUE(sdks.tspl.written.empty());
    // The total is set even though the cancel comes before the first block.
    EXPECT_EQ(state.totalBlocks, 3);
}

TEST_F(BlockSenderTest, AFailedWriteEndsWithItsCode) {
    QueueReply(0);
    // Results are used up one per write: block 0 goes out and block 1 fails, so only one block is
    // counted.
    sdks.tspl.writeResults = {SdkOk, SdkWriteFailed};
    const SendResult r = RunBlockTransfer(link, state, kStoragePacing);
    EXPECT_EQ(r.outcome, SendOutcome::WriteFailed);
    EXPECT_EQ(r.code, SdkWriteFailed);
    EXPECT_EQ(state.sentBlocks, 1);
}

TEST_F(BlockSenderTest, UserFontPacingAndFill) {
    BlockSender sender(link, state.image, kUserFontPacing);
    ASSERT_EQ(sender.Blocks(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(sender.WriteNext());
        // The longer pause follows the first block alone.
        EXPECT_EQ(sender.PauseAfterWrite(), i == 0 ? 1000 : 30);
        QueueReply(i, 0, 0xFF);
        EXPECT_EQ(sender.ReadReply(), ReplyCheck::Accepted);
    }
    EXPECT_TRUE(sender.Done());
    // The last block is filled with FF behind its 952 bytes.
    EXPECT_EQ(sdks.tspl.written[2 * 1036 + 10 + 952], 0xFF);
}

} // namespace
} // namespace vorn
