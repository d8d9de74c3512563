// The user-font download against the simulated printer: the library lands whole in the printer under
// its encoding, one step at a time with the pauses the steps ask for; a refused block ends it with its
// message and the port closed.

#include "integration/transfer/storage_fixture.h"
#include "transfer/user_font_download.h"

#include <thread>

namespace vorn {
namespace {

using test::Bytes;

class UserFont : public test::StorageSimTest {
protected:
    /// Runs the steps as the window's timer does; the steps taken and how it ended.
    UserFontStep::Next RunSteps(UserFontDownload& download, std::vector<int>& delays) {
        UserFontStep step;
        do {
            step = download.Step();
            if (step.next == UserFontStep::Next::Again) {
                delays.push_back(step.delayMs);
                std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
            }
        } while (step.next == UserFontStep::Next::Again);
        return step.next;
    }
};

TEST_F(UserFont, TheLibraryLandsWholeUnderItsEncoding) {
    Select("Kemp-310");
    Bytes library(2500);
    for (std::size_t i = 0; i < library.size(); ++i)
        library[i] = static_cast<std::uint8_t>(i * 13);
    UserFontDownload download(*shipped.selection);
    ASSERT_TRUE(download.Start(File("LIB.bin", library), "ASCII"));
    EXPECT_EQ(download.Blocks(), 3);
    std::vector<int> delays;
    EXPECT_EQ(RunSteps(download, delays), UserFontStep::Next::Finished);
    // Each block: its pause (1000 ms after the first, 30 after the others), then the timer's interval.
    EXPECT_EQ(delays, (std::vector<int>{1000, 10, 30, 10, 30}));
    EXPECT_EQ(download.Sent(), 3);
    EXPECT_FALSE(download.Running());
    EXPECT_EQ(Infos(), std::vector<std::string>{Text("_DownloadSuccess")});
    const auto state = sim.state();
    EXPECT_EQ(state.storage.userFontEncoding, "ascii");
    EXPECT_EQ(state.storage.userFont, library);
    // The last block carries 452 bytes and FF behind them.
    const Bytes received = sim.received();
    const std::size_t last = received.size() - 1036;
    EXPECT_EQ(received[last + 8] | (received[last + 9] << 8), 452);
    EXPECT_EQ(received[last + 10 + 452], 0xFF);
    EXPECT_FALSE(shipped.app->Link().OpenSdkKind());
}

TEST_F(UserFont, ARefusedBlockEndsItWithItsMessage) {
    Select("Kemp-310");
    auto state = sim.state();
    state.storage.faults.badBlockAt = 1;
    sim.setState(state);
    UserFontDownload download(*shipped.selection);
    ASSERT_TRUE(download.Start(File("LIB.bin", Bytes(3000, 7)), "GBK"));
    std::vector<int> delays;
    EXPECT_EQ(RunSteps(download, delays), UserFontStep::Next::Failed);
    EXPECT_EQ(Errors(), std::vector<std::string>{Text("FormDownloadFont_ErrIO")});
    EXPECT_TRUE(Infos().empty());
    EXPECT_TRUE(sim.state().storage.userFont.empty());
    EXPECT_FALSE(shipped.app->Link().OpenSdkKind());
}

TEST_F(UserFont, SizesAndTheStartCommand) {
    RecordingPrompter prompter;
    MapTextSource texts({{"_Err_FileToBig", "too big"}, {"_MSG_Title_Error", "Error"}});
    EXPECT_TRUE(CheckUserFontSize(3133440, prompter, texts));
    EXPECT_FALSE(CheckUserFontSize(3133441, prompter, texts));
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);

    Select("Kemp-310");
    sim.clearLog();
    sim.setFaults([] {
        sim::Faults f;
        f.neverReply = true;
        return f;
    }());
    UserFontDownload download(*shipped.selection);
    EXPECT_FALSE(download.Start(File("LIB.bin", Bytes(100, 1)), "BIG5"));
    EXPECT_EQ(Errors(), std::vector<std::string>{Text("FormDownloadFont_ErrIO")});
    const auto dos = sim.eventsOf(sim::EventKind::Do);
    ASSERT_EQ(dos.size(), 1u);
    EXPECT_EQ(dos[0].key, "userfont_download");
    EXPECT_EQ(dos[0].value, "big5");
    EXPECT_FALSE(shipped.app->Link().OpenSdkKind());
}

} // namespace
} // namespace vorn
