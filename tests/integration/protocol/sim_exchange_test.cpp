// The control protocol over the real TCP transport against the simulated printer: what the product
// sends is parsed by the simulator's own reader, and the printer's answers (whole, split, corrupted,
// missing) come back over a real socket.

#include "device/printer_link.h"
#include "device/system_sdk.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "protocol/firmware_version.h"
#include "protocol/frames.h"
#include "protocol/key_exchange.h"
#include "protocol/key_table.h"
#include "protocol/param_block_transport.h"
#include "protocol/printer_protocol_query.h"
#include "protocol/text_exchange.h"
#include "sim/simulator.h"
#include "unit/protocol/link_fixture.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace vorn {
namespace {

// Runs the product's protocol functions against an in-process simulator on the loopback address
// and checks both ends of the exchange. A test prepares the simulator's block, values or faults,
// calls a function with the shared ctx, then compares the returned result with the events and
// errors the simulator recorded. The block functions are called on a closed link and connect for
// themselves, while the text and key exchanges run between OpenPortOrReport and ClosePort. Where
// the simulator may still be working after a call returns, the test waits for events or
// disconnects before reading its records. The vocabulary test at the end needs no connection and
// only compares key lists.
class SimExchange : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so sdks, prompter and texts must stay declared
    // before link, and link before ctx.
    SimExchange()
        : texts(ProtocolTexts()),
          link(sdks.set(), systemClock(), prompter, texts), ctx{link, prompter, texts, 1252} {}

    void SetUp() override {
        std::string error;
        // Port 0 lets the system pick a free port, so sim.port() is only useful after this call. A
        // fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
        link.SetCurrentPortString("NET,127.0.0.1:" + std::to_string(sim.port()));
        ASSERT_EQ(link.CreateTsplPrinterObject("Brisk"), SdkOk);
    }

    /// A block as the printer keeps it, with recognisable parameter bytes.
    static ParamBlock Parameters() {
        ParamBlock b{};
        // Fills bytes 1 to 253 and leaves the rest zero; the read test expects 0x78 in byte 0 all
        // the same. The product wraps at 256, and since 7 is odd no two filled bytes are equal:
        // byte 36 is 252, byte 37 is 3. A block shifted by one place would therefore not match.
        for (std::size_t i = 1; i < 254; ++i) {
            b[i] = static_cast<std::uint8_t>(i * 7);
        }
        return b;
    }

    void SetFaults(const sim::Faults& faults) { sim.setFaults(faults); }

    sim::Simulator sim;
    SystemSdks sdks;
    RecordingPrompter prompter;
    MapTextSource texts;
    PrinterLink link;
    ProtocolContext ctx;
};

TEST_F(SimExchange, ReadsAGoodBlock) {
    sim.setBlock(Parameters());
    ParamBlock block{};
    const auto result = ReadParamBlock(ctx, block);
    ASSERT_TRUE(result.ok()) << result.key;
    EXPECT_EQ(block[0], 0x78);
    for (std::size_t i = 1; i < 254; ++i) {
        ASSERT_EQ(block[i], Parameters()[i]) << "byte " << i;
    }
    EXPECT_EQ(CheckParamBlock(block), ParamBlockCheck::Ok);
    // The event log shows that one read command arrived and which command family it used.
    const auto reads = sim.eventsOf(sim::EventKind::ReadBlock);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].key, "tspl");
    EXPECT_TRUE(sim.errors().empty());
}

TEST_F(SimExchange, CompletesABlockSentIn200And56Bytes) {
    // 400 ms: the rest comes during the second read attempt. 800 ms: both attempts miss it and the
    // completion read after them brings it.
    for (int delayMs : {400, 800}) {
        SCOPED_TRACE(delayMs);
        sim::Faults faults;
        faults.splitAfter = 200;
        faults.splitDelayMs = delayMs;
        SetFaults(faults);
        sim.setBlock(Parameters());
        ParamBlock block{};
        const auto result = ReadParamBlock(ctx, block);
        ASSERT_TRUE(result.ok()) << result.key;
        // Bytes 199 and 200 lie on either side of the split, 113 and 120 here, so a lost or
        // doubled byte at the join shows up; byte 253 checks the far end of the second part.
        EXPECT_EQ(block[199], Parameters()[199]);
        EXPECT_EQ(block[200], Parameters()[200]);
        EXPECT_EQ(block[253], Parameters()[253]);
    }
}

struct BadBlockCase {
    const char* name;
    sim::Faults faults;
    // A set, because a dropped connection may surface while the command is being written or while
    // the reply is being read.
    std::set<std::string> keys; // acceptable results
};

// Builds a Faults value with one change from the defaults, so a table row can hold it as a single
// expression. Lambdas passed here must not capture, or they would not convert to the function
// pointer.
sim::Faults Fault(void (*set)(sim::Faults&)) {
    sim::Faults f;
    set(f);
    return f;
}

TEST_F(SimExchange, RejectsBadBlocksWithoutHanging) {
    // A reply cut after 100 bytes is expected to fail on the sum, whereas no reply at all is a
    // read error: a partial block still gets as far as the sum check.
    const BadBlockCase cases[] = {
        {"marker", Fault([](sim::Faults& f) { f.corruptBlockMarker = true; }), {"_Err_ReadData"}},
        {"sum", Fault([](sim::Faults& f) { f.corruptBlockSum = true; }), {"_Err_CheckSum"}},
        {"no reply", Fault([](sim::Faults& f) { f.neverReply = true; }), {"_Err_ReadData"}},
        {"garbage", Fault([](sim::Faults& f) { f.garbageReply = true; }), {"_Err_ReadData"}},
        {"cut after 100 bytes", Fault([](sim::Faults& f) { f.closeAfterSent = 100; }), {"_Err_CheckSum"}},
        {"connection dropped on the command",
         Fault([](sim::Faults& f) { f.closeAfterReceived = 2; }),
         {"_Err_ReadData", "_Err_WriteData"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFaults(c.faults);
        sim.setBlock(Parameters());
        ParamBlock block{};
        // The simulator's byte 9 is 9 * 7 = 0x3F, so 0x99 survives only if the failed read copies
        // nothing into the caller's block.
        block[9] = 0x99;
        const auto result = ReadParamBlock(ctx, block);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(c.keys.count(result.key)) << result.key;
        EXPECT_EQ(result.text, texts.textOf(result.key));
        EXPECT_EQ(block[9], 0x99) << "the caller's block is untouched";
    }
    // A failed read reports through its result alone and shows no prompt; the caller decides what
    // to display.
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(SimExchange, WritesTheBlockTheSimulatorAccepts) {
    sim.setBlock(Parameters());
    ParamBlock block{};
    ASSERT_TRUE(ReadParamBlock(ctx, block).ok());
    block[10] = 0x42; // the user's change

    ASSERT_TRUE(WriteParamBlock(ctx, block));
    // The read and the write each use their own connection, hence two disconnects. Waiting for
    // them ensures the simulator has taken in the whole write before its events are examined.
    ASSERT_TRUE(sim.waitForDisconnects(2, 3000));
    const auto writes = sim.eventsOf(sim::EventKind::WriteBlock);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].key, "tspl");
    EXPECT_FALSE(writes[0].error) << writes[0].note;
    // block is compared as it stands after the call, so the caller's copy and the bytes sent must
    // agree, sum included.
    EXPECT_EQ(writes[0].data, std::vector<std::uint8_t>(block.begin(), block.end()));
    const std::vector<std::uint8_t> header{0x5A, 0x5A, 0x5A, 0x43, 0x57, 0x20};
    EXPECT_EQ(std::vector<std::uint8_t>(writes[0].raw.begin(), writes[0].raw.begin() + 6), header);
    // The byte was 10 * 7 = 0x46 before the change, so 0x42 can only have come from the write.
    EXPECT_EQ(sim.block()[10], 0x42);
    EXPECT_TRUE(sim.errors().empty());

    ParamBlock again{};
    ASSERT_TRUE(ReadParamBlock(ctx, again).ok());
    EXPECT_EQ(again, block) << "read back unchanged, with the same sum";
}

TEST_F(SimExchange, OtherLanguagesUseTheirBlockCommands) {
    // Only the link's protocol is changed, not the simulator's language: the link's setting
    // selects the block command.
    link.SetCurrentProtocol(ProtocolCpcl);
    sim.setBlock(Parameters());
    ParamBlock block{};
    ASSERT_TRUE(ReadParamBlock(ctx, block).ok());
    ASSERT_TRUE(WriteParamBlock(ctx, block));
    ASSERT_TRUE(sim.waitForDisconnects(2, 3000));
    ASSERT_EQ(sim.eventsOf(sim::EventKind::ReadBlock).size(), 1u);
    EXPECT_EQ(sim.eventsOf(sim::EventKind::ReadBlock)[0].key, "other");
    ASSERT_EQ(sim.eventsOf(sim::EventKind::WriteBlock).size(), 1u);
    EXPECT_EQ(sim.eventsOf(sim::EventKind::WriteBlock)[0].key, "other");
    EXPECT_TRUE(sim.errors().empty());
}

TEST_F(SimExchange, AnUnreachablePrinterFailsWithTheOpenText) {
    // The port is saved before the stop, so the link can be pointed at an address where nothing
    // listens any more.
    const std::uint16_t port = sim.port();
    sim.stop();
    link.SetCurrentPortString("NET,127.0.0.1:" + std::to_string(port));
    ParamBlock block{};
    const auto result = ReadParamBlock(ctx, block);
    EXPECT_EQ(result.key, "_Err_OpenPort");
    EXPECT_NE(result.code, SdkOk);
    EXPECT_FALSE(WriteParamBlock(ctx, block));
    // Both calls failed but only one prompt was recorded: the read stays silent and the write
    // reports to the user.
    ASSERT_EQ(prompter.records().size(), 1u);
    // rfind with position 0 tests for a prefix. The write's message must start with the same code
    // the read returned.
    EXPECT_EQ(prompter.records()[0].text.rfind(std::to_string(result.code) + ":Open port failed", 0), 0u);
}

TEST_F(SimExchange, VersionQueryComparesTheWholeReplyWithTheThreshold) {
    // Older firmware gets the first window (true), the threshold and newer firmware the second.
    sim.setVersionBytes({1, 3, 0});
    // Version 1.3.0 is newer than 1.0.0 and equal to 1.03.0, so the leading zero in the threshold
    // must not matter.
    EXPECT_FALSE(QueryFirmwareVersion(ctx, "1.0.0"));
    EXPECT_FALSE(QueryFirmwareVersion(ctx, "1.03.0"));
    // The final 9 exceeds the threshold's 0, but the middle number decides first: 2 is below 3, so
    // this counts as older.
    sim.setVersionBytes({1, 2, 9});
    EXPECT_TRUE(QueryFirmwareVersion(ctx, "1.03.0"));
    sim.setVersionBytes({0, 9, 0});
    EXPECT_TRUE(QueryFirmwareVersion(ctx, "1.0.0"));
    ASSERT_TRUE(sim.waitForEvents(4, 3000));
    EXPECT_EQ(sim.eventsOf(sim::EventKind::Version).size(), 4u);
    EXPECT_TRUE(sim.errors().empty());
}

TEST_F(SimExchange, TextAndKeyExchangesReachThePrinter) {
    ASSERT_TRUE(link.OpenPortOrReport());
    EXPECT_EQ(QueryGetval(ctx, KeyText(TextKey::Ppl)), "tsc");
    // The setters return false on success, which the values read back confirm.
    EXPECT_FALSE(SetKeyByte(ctx, kAccessNormal, KeyNumber(BinaryKey::PrintDensity), 9));
    std::uint8_t density = 0;
    EXPECT_EQ(GetKeyByte(ctx, kAccessNormal, KeyNumber(BinaryKey::PrintDensity), density, false), 1);
    EXPECT_EQ(density, 9);
    EXPECT_FALSE(SetKeyText(ctx, kAccessNormal, KeyNumber(BinaryKey::BtName), "Shop-7", 12, false));
    EXPECT_EQ(GetKeyText(ctx, kAccessNormal, KeyNumber(BinaryKey::BtName), 12), "Shop-7");
    EXPECT_FALSE(SendSetvalLower(ctx, KeyText(TextKey::EthDhcp), "ON"));
    // Closing here makes the next command open a connection of its own, which gives the second
    // disconnect awaited below.
    link.ClosePort();

    EXPECT_FALSE(SendDoCommand(ctx, KeyText(TextKey::SaveParam)));
    ASSERT_TRUE(sim.waitForDisconnects(2, 3000));
    EXPECT_EQ(sim.value("eth_dhcp"), "on");
    EXPECT_TRUE(sim.errors().empty());
    EXPECT_EQ(sim.eventsOf(sim::EventKind::Do).size(), 1u);
}

TEST_F(SimExchange, PrinterProtocolOfATwoLanguageModel) {
    // Stands in for the product's model lists. HaveTwoProtocol is on for any model, gds switches
    // the GDS entry between the two queries, and InProtocolList matches nothing, so it cannot
    // supply the answer.
    struct Lists : PrinterProtocolLists {
        bool gds = false;
        bool InParameterSetList(std::string_view key, std::string_view) const override {
            return key == "HaveTwoProtocol" || (gds && key == "GDS");
        }
        bool InProtocolList(std::string_view, std::string_view) const override { return false; }
    } lists;

    sim.setLanguage(ProtocolCpcl);
    ASSERT_TRUE(link.OpenPortOrReport());
    EXPECT_EQ(QueryPrinterProtocol(ctx, lists, "M1").protocol, ProtocolCpcl);
    lists.gds = true;
    sim.setValue("ppl", "epl");
    EXPECT_EQ(QueryPrinterProtocol(ctx, lists, "M1").protocol, ProtocolEpl);
    link.ClosePort();
    EXPECT_TRUE(sim.errors().empty());
}

// The simulator keeps its own list of keys, written from the firmware's vocabulary rather than taken
// from the product's tables, so it can flag a key the product misspells. The two lists must still
// agree on every key the product sends.
TEST(SimVocabulary, KnowsEveryKeyTheProductSends) {
    // Strips one pair of enclosing quotes, so "ppl" in quotes becomes ppl. The length check keeps
    // a lone quote, which is both front and back, from being cut. The result is a view into the
    // argument's text.
    auto bare = [](std::string_view wire) {
        return wire.size() >= 2 && wire.front() == '"' && wire.back() == '"' ? wire.substr(1, wire.size() - 2)
                                                                             : wire;
    };
    for (const TextKeyEntry& entry : TextKeyTable()) {
        if (!IsRawMarker(entry.key)) {
            EXPECT_TRUE(sim::isKnownTextKey(bare(entry.wire))) << entry.wire;
        }
    }
    for (std::string_view wire : BinaryModuleNamedKeys()) {
        EXPECT_TRUE(sim::isKnownTextKey(bare(wire))) << wire;
    }
    for (std::string_view wire : ConnectionClassNamedKeys()) {
        EXPECT_TRUE(sim::isKnownTextKey(bare(wire))) << wire;
    }
    // Binary keys travel as numbers, so these are matched by number instead of by name.
    for (const BinaryKeyEntry& entry : BinaryKeyTable()) {
        EXPECT_TRUE(sim::isKnownKeyNumber(KeyNumber(entry.key))) << KeyNumber(entry.key);
    }
    for (std::uint16_t number : ConnectionClassKeyNumbers()) {
        EXPECT_TRUE(sim::isKnownKeyNumber(number)) << number;
    }
}

} // namespace
} // namespace vorn
