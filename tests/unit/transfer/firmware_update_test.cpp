// The two firmware transfers step by step over the fake SDK with a fake clock: what goes out in
// which order, how replies are judged, the bounded waits, and the refusal of a file that changed
// after its check (every cut up to 4096 bytes and a sample beyond) before a single byte is sent.

#include "protocol/checksums.h"
#include "protocol/frames.h"
#include "transfer/firmware_packets.h"
#include "transfer/firmware_update.h"
#include "unit/transfer/firmware_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vorn {
namespace {

using test::FakeLink;
using test::MakeImage;
using test::MakePackage;

// The list holds ints so that a value known only at run time, such as `*c.code` below, can stand
// in the braces; a list of bytes would refuse it as a narrowing. Each value keeps only its low
// eight bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Eight bytes, of which the tests below show two parts to matter: a changed third byte or a last
// byte other than 0 fails the update, while 9s in the four places between are accepted.
std::vector<std::uint8_t> OkReply() {
    return Bytes({0x1B, 0x1C, 0x26, 0, 0, 0, 0, 0});
}

// Each queued entry answers one read, with SdkOk even when `bytes` is empty, so an empty entry
// stands for a read that worked but brought nothing. Once the queue is used up, the fake goes on
// as a silent printer.
void QueueBytes(FakePrinterSdk& sdk, std::vector<std::uint8_t> bytes, int times = 1) {
    for (int i = 0; i < times; ++i)
        sdk.reads.push_back(FakeRead{bytes, SdkOk});
}

void QueueNothing(FakePrinterSdk& sdk, int times) {
    QueueBytes(sdk, {}, times);
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

/// Drives a job to its end as vornctl does; the outcome of Start when it failed.
template <class Job> FirmwareOutcome RunAll(Job& job, int* steps = nullptr) {
    // A refusal by Start ends the run before any step, and `steps` then keeps the value the caller
    // gave it.
    if (auto failed = job.Start())
        return *failed;
    int n = 0;
    for (;;) {
        FirmwareStep step = job.Step();
        ++n;
        // `step.end` is read only after `again` has turned false. The final step is counted too,
        // so a job that fails on its first step reports 1.
        if (!step.again) {
            if (steps)
                *steps = n;
            return *step.end;
        }
    }
}

// Fixture for jobs that send a plain image in numbered packets. The fake link collects writes,
// calls and slept time over its whole life, so the tests that loop over cases make a link of their
// own for each case.
class PacketUpdateTest : public ::testing::Test {
protected:
    // The file name is the same at each call, so a second image in one test replaces the first on
    // disk. The loops below finish with one job before they ask for the next image.
    FirmwareFile Image(std::size_t size) {
        return test::Loaded(folder.write("fw.bin", MakeImage(size)), FirmwareKind::Bin);
    }
    test::FirmwareFolder folder;
    FakeLink f;
};

TEST_F(PacketUpdateTest, TenThousandBytesGoInThreePackets) {
    const FirmwareFile image = Image(10000);
    // The size comes low byte first: 00 10 00 00 is 0x1000. The 10000 bytes then split into 4096 +
    // 4096 + 1808, hence three replies, one for each packet.
    QueueBytes(f.sdks.tspl, Bytes({0x00, 0x10, 0x00, 0x00})); // 4096
    QueueBytes(f.sdks.tspl, OkReply(), 3);
    PacketUpdate job(f.Context(), image, PacketUpdateOptions{false});
    const FirmwareOutcome outcome = RunAll(job);
    EXPECT_TRUE(outcome.succeeded()) << outcome.text;
    EXPECT_EQ(outcome.key, "_DownloadSuccess");
    EXPECT_EQ(job.PacketSize(), 4096u);
    EXPECT_EQ(job.PacketsSent(), 3u);
    EXPECT_EQ(job.KbSent(), 10u); // 4 + 4 + 2
    EXPECT_EQ(job.Progress().label, "10/10 KB");

    // `written` is one continuous stream, so this pins the order and content of what goes out but
    // not where one write ends: mode switch, question for the packet size, then the packets
    // numbered from 0.
    const auto expected = Concat({Bytes({0x1D, 0x75, 0x55, 0xAA}), *BuildGetvalFrame("\"pack_length\"", 1252),
                                  BuildOtaPacket(image.bytes, 0, 4096), BuildOtaPacket(image.bytes, 1, 4096),
                                  BuildOtaPacket(image.bytes, 2, 4096)});
    EXPECT_EQ(f.sdks.tspl.written, expected);
    // The mandated pauses and nothing more: the mode switch, the packet size, 10 ms per packet.
    EXPECT_EQ(f.clock.sleptMs(), 4000u + 50u + 3u * 10u);
    EXPECT_FALSE(f.sdks.tspl.portOpen(f.link.HandleOf(SdkKind::Tspl)));
}

TEST_F(PacketUpdateTest, ThePacketSizeMustBeFourBytesAndNotZero) {
    // One byte short, one byte too many, a size of zero and silence. The five-byte answer shows
    // that the first four bytes are not simply taken from a longer one, and a size of zero would
    // never move the transfer forward.
    const std::vector<std::uint8_t> answers[] = {
        Bytes({0x00, 0x10, 0x00}), Bytes({0x00, 0x10, 0x00, 0x00, 0x00}), Bytes({0, 0, 0, 0}), {}};
    for (const auto& answer : answers) {
        // A new link for each answer, since the exact comparison of `written` below would
        // otherwise include the bytes of the cases before.
        FakeLink link;
        QueueBytes(link.sdks.tspl, answer);
        PacketUpdate job(link.Context(), Image(10000), PacketUpdateOptions{false});
        const auto failed = job.Start();
        ASSERT_TRUE(failed.has_value()) << answer.size();
        EXPECT_EQ(failed->key, "FormDownloadFont_ErrIO");
        // The mode command and the question went out; no packet did.
        EXPECT_EQ(link.sdks.tspl.written,
                  Concat({Bytes({0x1D, 0x75, 0x55, 0xAA}), *BuildGetvalFrame("\"pack_length\"", 1252)}));
        EXPECT_FALSE(link.sdks.tspl.portOpen(link.link.HandleOf(SdkKind::Tspl)));
    }
}

TEST_F(PacketUpdateTest, EnterOtaReopensThePortEverySecondUntilThePrinterIsBack) {
    // Open, then two reopens that fail while the printer restarts, then one that works.
    f.sdks.tspl.openResults = {SdkOk, -11, -11, SdkOk};
    // 00 04 00 00 is 0x400, so 2000 bytes go as 1024 + 976 and need two replies.
    QueueBytes(f.sdks.tspl, Bytes({0x00, 0x04, 0x00, 0x00})); // 1024
    QueueBytes(f.sdks.tspl, OkReply(), 2);
    PacketUpdate job(f.Context(), Image(2000), PacketUpdateOptions{true});
    const FirmwareOutcome outcome = RunAll(job);
    EXPECT_TRUE(outcome.succeeded()) << outcome.text;
    const auto enterOta = *BuildDoFrame("\"enter_ota\"", 1252);
    ASSERT_GE(f.sdks.tspl.written.size(), enterOta.size());
    EXPECT_TRUE(std::equal(enterOta.begin(), enterOta.end(), f.sdks.tspl.written.begin()));
    // One second passes before each of the three reopens, the successful one included: 3000 + 50 +
    // 20 = 3070 ms. The 4000 ms pause of the other mode switch does not occur on this path.
    EXPECT_EQ(f.clock.sleptMs(), 3u * 1000u + 50u + 2u * 10u);
}

TEST_F(PacketUpdateTest, APrinterThatNeverComesBackEndsAfterFifteenSeconds) {
    f.sdks.tspl.openResults = {SdkOk};
    // Far more failures than the job will use, so the count checked below is set by the job's own
    // limit and not by the end of this list.
    for (int i = 0; i < 40; ++i)
        f.sdks.tspl.openResults.push_back(-11);
    PacketUpdate job(f.Context(), Image(2000), PacketUpdateOptions{true});
    const auto failed = job.Start();
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->key, "FormDownloadFont_ErrIO");
    // The outcome carries the SDK's code from the failed reopening, not a code of the job's own.
    EXPECT_EQ(failed->code, -11);
    // The first open and then one attempt a second for fifteen seconds.
    EXPECT_EQ(f.sdks.tspl.count("PortOpen"), 1 + 15);
    EXPECT_EQ(f.clock.sleptMs(), 15000u);
}

TEST_F(PacketUpdateTest, RepliesThatAreNotAcceptedEndTheUpdate) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> reply;
    } cases[] = {
        {"refused", Bytes({0x1B, 0x1C, 0x26, 0, 0, 0, 0, 1})},
        {"not a reply", Bytes({0x1B, 0x1C, 0x27, 0, 0, 0, 0, 0})},
        {"silence", {}},
    };
    for (const auto& c : cases) {
        FakeLink link;
        QueueBytes(link.sdks.tspl, Bytes({0x00, 0x04, 0x00, 0x00}));
        // The first packet is accepted, so the case's reply meets the second. With 3000 bytes at
        // 1024 a packet (1024 + 1024 + 952) that one is not the last, and the longer wait for the
        // final reply plays no part.
        QueueBytes(link.sdks.tspl, OkReply());
        QueueBytes(link.sdks.tspl, c.reply); // the second of three packets
        PacketUpdate job(link.Context(), Image(3000), PacketUpdateOptions{false});
        int steps = 0;
        const FirmwareOutcome outcome = RunAll(job, &steps);
        EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failure) << c.what;
        EXPECT_EQ(outcome.key, "FormDownloadFont_ErrIO") << c.what;
        // Two steps mean that the bad reply ended the job within the step that sent the packet,
        // with no second attempt.
        EXPECT_EQ(steps, 2) << c.what;
        // The count is of packets sent, not of packets accepted: it is 2 although the printer took
        // only the first.
        EXPECT_EQ(job.PacketsSent(), 2u) << c.what;
        EXPECT_FALSE(link.sdks.tspl.portOpen(link.link.HandleOf(SdkKind::Tspl))) << c.what;
    }
}

TEST_F(PacketUpdateTest, TheLastReplyMayComeLateAndInPieces) {
    const FirmwareFile image = Image(1500);
    // At 1024 a packet the image goes as 1024 + 476, so the second packet is the last and gets the
    // patient wait.
    QueueBytes(f.sdks.tspl, Bytes({0x00, 0x04, 0x00, 0x00}));
    QueueBytes(f.sdks.tspl, OkReply());
    QueueNothing(f.sdks.tspl, 10);                         // two silent rounds
    // A round is five reads. This piece and the four empty reads after it fill the third round,
    // and the rest arrives in the fourth, so the job must keep bytes from one round to the next: 4
    // + 4 make the eight of a reply.
    QueueBytes(f.sdks.tspl, Bytes({0x1B, 0x1C, 0x26, 9})); // then half the reply ...
    QueueNothing(f.sdks.tspl, 4);
    QueueBytes(f.sdks.tspl, Bytes({9, 9, 9, 0})); // ... and the rest a round later
    PacketUpdate job(f.Context(), image, PacketUpdateOptions{false});
    const FirmwareOutcome outcome = RunAll(job);
    EXPECT_TRUE(outcome.succeeded()) << outcome.text;
}

TEST_F(PacketUpdateTest, SilenceAfterTheLastPacketEndsWithinThirtyRounds) {
    QueueBytes(f.sdks.tspl, Bytes({0x00, 0x04, 0x00, 0x00}));
    // Only the first packet has a reply; the second, of 476 bytes, meets an empty queue.
    QueueBytes(f.sdks.tspl, OkReply());
    PacketUpdate job(f.Context(), Image(1500), PacketUpdateOptions{false});
    ASSERT_FALSE(job.Start().has_value());
    ASSERT_TRUE(job.Step().again);
    // Taken after Start and the first packet, so the difference below covers the last step alone:
    // 10 + 18000 + 14500 = 32510 ms.
    const std::uint64_t before = f.clock.sleptMs();
    const FirmwareStep last = job.Step();
    EXPECT_FALSE(last.again);
    EXPECT_EQ(last.end->key, "FormDownloadFont_ErrIO");
    // 10 ms, then 30 rounds of 5 reads 150 ms apart, 500 ms between rounds.
    EXPECT_EQ(f.clock.sleptMs() - before, 10u + 30u * 4u * 150u + 29u * 500u);
    EXPECT_EQ(f.sdks.tspl.count("ReadData:"), 1 + 1 + 150 + 0); // pack_length, packet 1, the rounds
}

TEST_F(PacketUpdateTest, ACancelClosesThePort) {
    QueueBytes(f.sdks.tspl, Bytes({0x00, 0x04, 0x00, 0x00}));
    PacketUpdate job(f.Context(), Image(5000), PacketUpdateOptions{false});
    ASSERT_FALSE(job.Start().has_value());
    // The request takes effect at the next Step, which ends the job before it writes a packet,
    // hence the count of 0 below. No packet reply is queued, since none should be waited for.
    job.RequestCancel();
    const FirmwareStep step = job.Step();
    EXPECT_FALSE(step.again);
    EXPECT_EQ(step.end->kind, FirmwareOutcome::Kind::Cancelled);
    EXPECT_EQ(job.PacketsSent(), 0u);
    EXPECT_FALSE(f.sdks.tspl.portOpen(f.link.HandleOf(SdkKind::Tspl)));
}

// Fixture for packages, which are made of sections: each has a header the printer must accept and
// a body sent in chunks without replies.
class PackageDownloadTest : public ::testing::Test {
protected:
    // The last number of a section is the length of its body, which may be 0.
    FirmwareFile Package(const std::vector<test::SectionSpec>& sections) {
        return test::Loaded(folder.write("fw.pkg", MakePackage(sections)), FirmwareKind::Package);
    }
    test::FirmwareFolder folder;
    FakeLink f;
};

TEST_F(PackageDownloadTest, HeadersAreAnsweredBodiesGoInChunks) {
    // The first section takes four steps, its header and the chunks 1024 + 1024 + 452; the second
    // has no body and takes one. That is the 4 + 1 expected from TotalSteps.
    const FirmwareFile package = Package({{1, "boot", "V1", 2500}, {2, "empty", "V0", 0}});
    // Three replies serve five steps, because the body chunks are not answered. A reply expected
    // after a chunk would use up the one meant for the second header or for the whole package.
    QueueBytes(f.sdks.tspl, Bytes({0}), 2); // both headers accepted
    QueueBytes(f.sdks.tspl, Bytes({0}));    // the whole package
    PackageDownload job(f.Context(), package, PackageDownloadOptions{true});
    EXPECT_EQ(job.TotalSteps(), 4u + 1u);
    const FirmwareOutcome outcome = RunAll(job);
    EXPECT_TRUE(outcome.succeeded()) << outcome.text;
    EXPECT_EQ(outcome.text, "<_DownloadSuccess>\r\n<msgRP>");
    EXPECT_EQ(job.StepsDone(), 5u);
    EXPECT_EQ(job.Progress().label, "5/5");

    const auto& bytes = package.bytes;
    const auto dfu = *BuildDoFrame("\"dfu\"", 1252);
    // After the command the package goes out byte for byte as it stands in the file, section
    // headers included.
    EXPECT_EQ(f.sdks.tspl.written, Concat({dfu, bytes}));
    // The writes after do "dfu": header, 1024, 1024, 452, header.
    std::vector<std::string> writes;
    // Keeps the write calls in their order and drops the others; `rfind` with position 0 matches
    // only at the start of the text. The stream compared above cannot show how the bytes were
    // divided into writes.
    for (const auto& call : f.sdks.tspl.calls)
        if (call.rfind("WriteData:", 0) == 0)
            writes.push_back(call);
    const std::vector<std::string> expected = {"WriteData:" + std::to_string(dfu.size()),
                                               "WriteData:76",
                                               "WriteData:1024",
                                               "WriteData:1024",
                                               "WriteData:452",
                                               "WriteData:76"};
    EXPECT_EQ(writes, expected);
}

TEST_F(PackageDownloadTest, ARefusedSectionEndsWithItsMessage) {
    QueueBytes(f.sdks.tspl, Bytes({4}));
    PackageDownload job(f.Context(), Package({{1, "boot", "V1", 2500}}), PackageDownloadOptions{});
    int steps = 0;
    const FirmwareOutcome outcome = RunAll(job, &steps);
    EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failure);
    // The trailing space is part of the key, and the comparison is exact.
    EXPECT_EQ(outcome.key, "FormGDL_err_Storage ");
    EXPECT_EQ(outcome.code, 4);
    EXPECT_EQ(steps, 1);
    // The body of 2500 bytes would have begun with a write of this size.
    EXPECT_EQ(f.sdks.tspl.count("WriteData:1024"), 0); // no body after a refused header
    EXPECT_FALSE(f.sdks.tspl.portOpen(f.link.HandleOf(SdkKind::Tspl)));
}

TEST_F(PackageDownloadTest, AMissingHeaderReplyIsAReadError) {
    PackageDownload job(f.Context(), Package({{1, "boot", "V1", 10}}), PackageDownloadOptions{});
    const FirmwareOutcome outcome = RunAll(job);
    EXPECT_EQ(outcome.key, "_Err_ReadData");
    // With nothing queued, the job tries five reads of one byte for the header's reply before it
    // gives up.
    EXPECT_EQ(f.sdks.tspl.count("ReadData:1"), 5);
}

TEST_F(PackageDownloadTest, AFailedWriteIsTheWriteError) {
    PackageDownload job(f.Context(), Package({{1, "boot", "V1", 10}}), PackageDownloadOptions{});
    // One result for each write, in order. The failure therefore falls on the section header, and
    // its code is the one reported.
    f.sdks.tspl.writeResults = {SdkOk, -13}; // do "dfu", then the header
    const FirmwareOutcome outcome = RunAll(job);
    EXPECT_EQ(outcome.key, "FormGDL_ErrIO");
    EXPECT_EQ(outcome.code, -13);
}

TEST_F(PackageDownloadTest, TheResultOfTheWholePackage) {
    // `silentTries` is the number of empty reads before `code` arrives; without a code nothing
    // arrives at all. The limit is 100 tries, so a code of 0 that comes behind 100 empty reads is
    // not seen and the result is the read error.
    const struct {
        const char* what;
        int silentTries;
        std::optional<int> code;
        const char* key;
        bool success;
    } cases[] = {
        {"accepted at once", 0, 0, "_DownloadSuccess", true},
        {"accepted after a minute", 60, 0, "_DownloadSuccess", true},
        {"accepted only on the 101st try", 100, 0, "_Err_ReadData", false},
        {"never answered", 101, std::nullopt, "_Err_ReadData", false},
        {"checksum error", 0, 3, "FormGDL_err_Crc", false},
        {"a code of no table", 0, 9, "FormFirmware_ErrResultCode", false},
    };
    for (const auto& c : cases) {
        FakeLink link;
        // This first 0 answers the section header; what is queued after it answers the whole
        // package.
        QueueBytes(link.sdks.tspl, Bytes({0}));
        QueueNothing(link.sdks.tspl, c.silentTries);
        // Tests whether there is a code, not its value: 0 means accepted and must be queued like
        // the others.
        if (c.code)
            QueueBytes(link.sdks.tspl, Bytes({*c.code}));
        PackageDownload job(link.Context(), Package({{1, "a", "b", 100}}), PackageDownloadOptions{});
        const FirmwareOutcome outcome = RunAll(job);
        EXPECT_EQ(outcome.key, c.key) << c.what;
        EXPECT_EQ(outcome.succeeded(), c.success) << c.what;
        // A fixed 100 ms and one second for each silent try, up to the limit. 60 silent tries give
        // 60100 ms; 100 and 101 both give 100100 ms.
        EXPECT_EQ(link.clock.sleptMs(), 100u + std::min(c.silentTries, 100) * 1000u) << c.what;
        EXPECT_FALSE(link.sdks.tspl.portOpen(link.link.HandleOf(SdkKind::Tspl))) << c.what;
    }
}

// A file cut after it was chosen and checked: every length up to 4096 bytes and a sample beyond.
// Each is refused by Start() before the port is even opened.
TEST(FirmwareFileCut, ACutAfterTheCheckIsRefusedBeforeAnythingIsSent) {
    test::FirmwareFolder folder;
    // Two sections with 76-byte headers make 76 + 2500 + 76 + 3000 = 5652 bytes, and the image has
    // 6000. Both are longer than any length tried, so each case is a real cut.
    const auto package = MakePackage({{1, "boot", "V1", 2500}, {2, "app", "V2", 3000}});
    const auto image = MakeImage(6000);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 4096; ++n)
        lengths.push_back(n);
    // Adds fifteen lengths, from 4097 to 5511.
    for (std::size_t n = 4097; n < 5600; n += 101)
        lengths.push_back(n);
    for (bool isPackage : {true, false}) {
        const auto& bytes = isPackage ? package : image;
        for (std::size_t n : lengths) {
            // A new file each time: rewriting one file in place makes the file system flush it.
            const std::string path = folder.write(std::to_string(n) + (isPackage ? ".pkg" : ".bin"), bytes);
            FirmwareFile file = test::Loaded(path, isPackage ? FirmwareKind::Package : FirmwareKind::Bin);
            // The cut must come after the file was loaded; made earlier, it would be part of what
            // the check saw, and there would be no change for Start to notice.
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(n)), 0);
            FakeLink f;
            std::optional<FirmwareOutcome> refused;
            if (isPackage) {
                PackageDownload job(f.Context(), std::move(file), PackageDownloadOptions{});
                refused = job.Start();
            } else {
                PacketUpdate job(f.Context(), std::move(file), PacketUpdateOptions{});
                refused = job.Start();
            }
            // The assertions stop the test at the first wrong length; with EXPECT, one fault could
            // report thousands of times.
            ASSERT_TRUE(refused.has_value()) << isPackage << " " << n;
            ASSERT_EQ(refused->key, "FormFirmware_ErrChanged") << isPackage << " " << n;
            // An empty call list says more than an empty `written`: not even the port was opened.
            ASSERT_TRUE(f.sdks.tspl.calls.empty()) << isPackage << " " << n;
            ASSERT_TRUE(f.sdks.tspl.written.empty()) << isPackage << " " << n;
            // Removed at once, so that the thousands of files do not pile up in the folder.
            std::filesystem::remove(path);
        }
    }
}

} // namespace
} // namespace vorn
