/*
 * Drives the reading and writing of a 256-byte parameter block over the fake SDKs. A read test
 * queues replies on the TSPL fake, calls ReadParamBlock and checks the result, the caller's block
 * and the port; a write test checks the recorded bytes instead. Both start from GoodBlock, whose
 * byte 254 holds the sum of the bytes before it, and alter it so that one property at a time is
 * wrong. Scripted results must be queued before the call, because the whole exchange runs inside
 * it.
 */
#include "link_fixture.h"
#include "protocol/param_block_transport.h"

namespace vorn {
namespace {

class ParamBlockTransport : public LinkFixture {
protected:
    /// A block as a printer sends it: marker, some parameters, the sum (written out by hand).
    static ParamBlock GoodBlock() {
        // The parameters are spread out on purpose: byte 253 is the last one before the sum, so a
        // sum that stopped one byte early would give 0x90 instead of 0x91.
        ParamBlock b{};
        b[0] = 0x78;
        b[1] = 0x03;
        b[2] = 0x10;
        b[200] = 0x05;
        b[253] = 0x01;
        // 0x78 + 0x03 + 0x10 + 0x05 + 0x01 = 0x91
        b[254] = 0x91;
        b[255] = 0x00;
        return b;
    }
    // The range is half open: Part(b, 200, 256) gives the last 56 bytes.
    static std::vector<std::uint8_t> Part(const ParamBlock& b, std::size_t from, std::size_t to) {
        return {b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to)};
    }
    // Joins the bytes of all writes since the record was last cleared, so a header and its block
    // appear as one text.
    std::string Written() const { return {sdks.tspl.written.begin(), sdks.tspl.written.end()}; }
};

TEST_F(ParamBlockTransport, ReadsAGoodBlockOnATsplPrinter) {
    link.SetCurrentProtocol(ProtocolTspl);
    const ParamBlock good = GoodBlock();
    sdks.tspl.reads.push_back(FakeRead{Part(good, 0, 256), SdkOk});
    ParamBlock block{};
    const auto result = ReadParamBlock(ctx, block);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.text, "OK");
    EXPECT_EQ(block, good);
    EXPECT_EQ(Written(), "ZZZCR\n");
    EXPECT_EQ(clock.sleptMs(), 250u) << "200 ms before the read, 50 after";
    EXPECT_FALSE(sdks.tspl.portOpen(link.HandleOf(SdkKind::Tspl)));
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(ParamBlockTransport, OtherLanguagesAskWith1262ThroughTheTsplObject) {
    // The CPCL object has to exist for the empty call list below to prove anything: it could have
    // been used and was not. Its creation is cleared from the record first.
    ASSERT_EQ(link.CreateCpclPrinterObject("Brisk"), SdkOk);
    sdks.cpcl.calls.clear();
    link.SetCurrentProtocol(ProtocolCpcl);
    sdks.tspl.reads.push_back(FakeRead{Part(GoodBlock(), 0, 256), SdkOk});
    ParamBlock block{};
    EXPECT_TRUE(ReadParamBlock(ctx, block).ok());
    EXPECT_EQ(sdks.tspl.written, (std::vector<std::uint8_t>{0x12, 0x62}));
    EXPECT_TRUE(sdks.cpcl.calls.empty());
    EXPECT_EQ(link.CurrentProtocol(), ProtocolCpcl) << "the language is left as it was";
}

TEST_F(ParamBlockTransport, CompletesABlockThatCameInTwoBursts) {
    const ParamBlock good = GoodBlock();
    sdks.tspl.reads.push_back(FakeRead{Part(good, 0, 200), SdkOk});
    sdks.tspl.reads.push_back(FakeRead{{}, SdkOk}); // second attempt: the pause
    sdks.tspl.reads.push_back(FakeRead{Part(good, 200, 256), SdkOk});
    ParamBlock block{};
    EXPECT_TRUE(ReadParamBlock(ctx, block).ok());
    EXPECT_EQ(block, good);
    // The first attempt and the second both ask for the full 256 bytes, although 200 have already
    // come. The completing read then asks for just the rest, 256 - 200 = 56.
    EXPECT_EQ(sdks.tspl.count("ReadData:256"), 2);
    EXPECT_EQ(sdks.tspl.count("ReadData:56"), 1);
}

// One faulty reply and the error it must give. An empty list of reads stands for a printer that
// stays silent.
struct BadReplyCase {
    const char* name;
    std::vector<FakeRead> reads;
    std::string key;
    std::string text;
};

TEST_F(ParamBlockTransport, RejectsBadReplies) {
    ParamBlock wrongMarker = GoodBlock();
    // Marker and sum both go up by one, so the sum still matches and the marker alone can be the
    // reason for the rejection.
    wrongMarker[0] = 0x79;
    wrongMarker[254] = 0x92; // sum still right
    ParamBlock wrongSum = GoodBlock();
    wrongSum[254] = 0x92;
    ParamBlock shortBlock = GoodBlock();
    // The marker is judged before the sum: 256 bytes of 0xA5 have both wrong and give the read
    // error. A block with a good marker that stops early, after 120 bytes or even after one, gives
    // the checksum error instead. No bytes at all count as a failed read.
    const BadReplyCase cases[] = {
        {"marker", {FakeRead{Part(wrongMarker, 0, 256), SdkOk}}, "_Err_ReadData", "Read failed"},
        {"sum", {FakeRead{Part(wrongSum, 0, 256), SdkOk}}, "_Err_CheckSum", "Checksum wrong"},
        {"no reply", {}, "_Err_ReadData", "Read failed"},
        {"read failure", {FakeRead{{}, SdkDisconnected}}, "_Err_ReadData", "Read failed"},
        {"block cut short", {FakeRead{Part(shortBlock, 0, 120), SdkOk}}, "_Err_CheckSum", "Checksum wrong"},
        {"garbage", {FakeRead{std::vector<std::uint8_t>(256, 0xA5), SdkOk}}, "_Err_ReadData", "Read failed"},
        {"one stray byte", {FakeRead{{0x78}, SdkOk}}, "_Err_CheckSum", "Checksum wrong"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdks.tspl.calls.clear();
        sdks.tspl.reads.assign(c.reads.begin(), c.reads.end());
        ParamBlock block{};
        // A nonzero byte makes the comparison meaningful: with an all-zero block, a read that
        // cleared the caller's block before failing would go unnoticed.
        block[5] = 0x42;
        const ParamBlock before = block;
        const auto result = ReadParamBlock(ctx, block);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.key, c.key);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(block, before) << "a rejected block leaves the caller's block alone";
        EXPECT_LE(sdks.tspl.count("ReadData"), 4) << "two reads and two more to complete, never more";
        EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
        sdks.tspl.reads.clear();
    }
    EXPECT_TRUE(prompter.records().empty()) << "the window shows the text, not this layer";
}

TEST_F(ParamBlockTransport, OversizeReplyTakesTheFirst256Bytes) {
    std::vector<std::uint8_t> reply = Part(GoodBlock(), 0, 256);
    // Appends 144 bytes of 0x33 behind the valid block; they must reach neither the sum nor the
    // caller's block.
    reply.resize(400, 0x33);
    sdks.tspl.reads.push_back(FakeRead{reply, SdkOk});
    ParamBlock block{};
    EXPECT_TRUE(ReadParamBlock(ctx, block).ok());
    EXPECT_EQ(block, GoodBlock());
}

TEST_F(ParamBlockTransport, OpenAndWriteFailuresGiveTheirTexts) {
    sdks.tspl.openResults = {SdkRefused};
    ParamBlock block{};
    auto result = ReadParamBlock(ctx, block);
    EXPECT_EQ(result.key, "_Err_OpenPort");
    EXPECT_EQ(result.text, "Open port failed");
    EXPECT_EQ(result.code, SdkRefused);
    EXPECT_EQ(sdks.tspl.count("WriteData"), 0);

    // The refused open was used up by the first call, so this one gets as far as the write.
    sdks.tspl.writeResults = {SdkWriteFailed};
    result = ReadParamBlock(ctx, block);
    EXPECT_EQ(result.key, "_Err_WriteData");
    EXPECT_EQ(result.code, SdkWriteFailed);
    EXPECT_EQ(sdks.tspl.count("ReadData"), 0);
    EXPECT_FALSE(sdks.tspl.portOpen(link.HandleOf(SdkKind::Tspl))) << "closed after the failed write";
}

TEST_F(ParamBlockTransport, WriteSendsHeaderWaitsThenBlockWithItsSum) {
    ParamBlock block = GoodBlock();
    // The sum is zeroed to show that WriteParamBlock works it out and stores it in the caller's
    // own block, not just in the bytes it sends.
    block[254] = 0;
    block[255] = 0;
    block[2] = 0x11; // edited: the sum becomes 0x92
    EXPECT_TRUE(WriteParamBlock(ctx, block));
    EXPECT_EQ(block[254], 0x92);
    EXPECT_EQ(block[255], 0x00);
    const std::string written = Written();
    ASSERT_EQ(written.size(), 6u + 256u);
    EXPECT_EQ(written.substr(0, 6), "ZZZCW ");
    EXPECT_EQ(std::vector<std::uint8_t>(sdks.tspl.written.begin() + 6, sdks.tspl.written.end()),
              std::vector<std::uint8_t>(block.begin(), block.end()));
    // Header and block go out as separate writes, and the 20 ms are the only wait of the whole
    // exchange.
    EXPECT_EQ(sdks.tspl.count("WriteData"), 2);
    EXPECT_EQ(clock.sleptMs(), 20u);
    EXPECT_FALSE(sdks.tspl.portOpen(link.HandleOf(SdkKind::Tspl)));

    // The record keeps growing across calls, so it is emptied before the two-byte header of the
    // other languages is looked for at its start.
    sdks.tspl.written.clear();
    link.SetCurrentProtocol(ProtocolEsc);
    EXPECT_TRUE(WriteParamBlock(ctx, block));
    EXPECT_EQ(std::vector<std::uint8_t>(sdks.tspl.written.begin(), sdks.tspl.written.begin() + 2),
              (std::vector<std::uint8_t>{0x12, 0x63}));
}

TEST_F(ParamBlockTransport, WriteFailures) {
    ParamBlock block = GoodBlock();
    sdks.tspl.openResults = {SdkNotFound};
    EXPECT_FALSE(WriteParamBlock(ctx, block));
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].kind, PromptRecord::Kind::Error);
    EXPECT_EQ(prompter.records()[0].caption, "Error");
    // A find from the end limited to position 0 succeeds only when the text starts with this
    // prefix; whatever follows it is left open.
    EXPECT_EQ(prompter.records()[0].text.rfind("-11:Open port failed", 0), 0u) << prompter.records()[0].text;

    sdks.tspl.calls.clear();
    sdks.tspl.writeResults = {SdkWriteFailed};
    EXPECT_FALSE(WriteParamBlock(ctx, block));
    EXPECT_EQ(sdks.tspl.count("WriteData"), 1) << "no block after a refused header";
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);

    sdks.tspl.calls.clear();
    // Results are taken in order, one for each write: the header gets through and the block fails.
    sdks.tspl.writeResults = {SdkOk, SdkDisconnected};
    EXPECT_FALSE(WriteParamBlock(ctx, block));
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
    // The records are not cleared in this test, so a count still at one shows that neither write
    // failure added a box.
    EXPECT_EQ(prompter.records().size(), 1u) << "only the open failure shows a box";
}

} // namespace
} // namespace vorn
