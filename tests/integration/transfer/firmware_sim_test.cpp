// Firmware updates through the real SDK transports against the simulated printer over TCP and over a
// pseudo-terminal: a BIN image and a package arrive whole (the simulator's assembled image is the
// file, CRC-32 checked), and each fault of the printer ends the update as failed with its message.

#include "app/printer_selection.h"
#include "device/system_sdk.h"
#include "protocol/checksums.h"
#include "protocol/frames.h"
#include "sim/simulator.h"
#include "transfer/firmware_update.h"
#include "unit/app/selection_fixture.h"
#include "unit/transfer/firmware_fixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

/// The shipped application whose current printer is a simulator started with `profile`.
struct SimPrinter {
    // The port string is built after the simulator has started, because it needs something the
    // start creates: the path of the pseudo-terminal, or the TCP port the system picked for the
    // requested port 0. A failed start is reported with EXPECT, since ASSERT returns from the
    // function and can't be used in a constructor.
    explicit SimPrinter(sim::Profile profile, bool serial = false) : sim(std::move(profile)) {
        std::string error;
        if (serial) {
            EXPECT_TRUE(sim.startPty(&error)) << error;
            port = sim.ptyPath() + ",BAUDRATE_115200";
        } else {
            EXPECT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
            port = "NET,127.0.0.1:" + std::to_string(sim.port());
        }
    }
    void Select(const std::string& model) {
        shipped.select(model, port.rfind("NET", 0) == 0 ? "NET" : "COM", port);
    }
    ProtocolContext Context() { return MakeProtocolContext(*shipped.app); }
    std::string Text(std::string_view key) const { return shipped.text(key); }

    // The order of the members matters. `shipped` is initialised from `sdks` and `usb`, so both
    // stand above it, and the simulator, declared first, is destroyed last, after the application
    // that talks to it.
    sim::Simulator sim;
    SystemSdks sdks;
    FakeUsbDeviceList usb;
    test::ShippedApp shipped{sdks.set(), systemClock(), usb};
    std::string port;
};

// The packet length decides how many packets an image takes: 10000 bytes at 4096 are two full
// packets and one of 1808.
sim::Profile Profile(std::uint32_t packLength = 1024) {
    sim::Profile p = sim::defaultProfile();
    p.state.firmware.packLength = packLength;
    p.state.firmware.packageEndQuietMs = 200;
    return p;
}

/// Runs a job as the windows do: a step, then the timer's pause.
template <class Job> FirmwareOutcome RunAll(Job& job) {
    // Start returns an outcome only when the job ends before its first step; Step is then not
    // called at all.
    if (auto failed = job.Start())
        return *failed;
    for (;;) {
        // The loop has no limit of its own, so the job must end it. A step with `again` false must
        // carry `end`, which is dereferenced without a check; the pause is taken only when another
        // step follows.
        FirmwareStep step = job.Step();
        if (!step.again)
            return *step.end;
        systemClock().sleepMs(step.delayMs);
    }
}

class FirmwareSim : public ::testing::Test {
protected:
    test::FirmwareFolder folder;
};

TEST_F(FirmwareSim, ABinImageArrivesWholeOverTcpAndSerial) {
    for (bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        // Each link gets a new simulator and application, so the image left by the TCP run can't
        // satisfy the checks of the serial run.
        SimPrinter p(Profile(1024), serial);
        p.Select("Tulkar-T2");
        const FirmwareFile image =
            test::Loaded(folder.write("fw.bin", test::MakeImage(20000)), FirmwareKind::Bin);
        PacketUpdate job(p.Context(), image, PacketUpdateOptions{true});
        const FirmwareOutcome outcome = RunAll(job);
        ASSERT_TRUE(outcome.succeeded()) << outcome.text;
        EXPECT_EQ(outcome.text, p.Text("_DownloadSuccess"));
        EXPECT_EQ(job.PacketsSent(), 20u); // 19 x 1024 + 544

        const sim::PrinterState state = p.sim.state();
        EXPECT_EQ(state.firmware.image, image.bytes);
        EXPECT_EQ(state.firmware.imageCrc32, image.crc32);
        // The checksum is computed again from the bytes. Without this, the line above would show
        // only that the loader and the simulator agree.
        EXPECT_EQ(image.crc32, Crc32Zero(image.bytes, 0, image.bytes.size()));
        EXPECT_TRUE(state.firmware.imageComplete);
        // A refused packet would show here even if the image had ended up whole.
        EXPECT_EQ(state.firmware.packetsRefused, 0);
        EXPECT_TRUE(p.sim.errors().empty());
    }
}

TEST_F(FirmwareSim, TheBinaryModeCommandWaitsForThePrinterToRestart) {
    SimPrinter p(Profile(4096));
    p.Select("Tulkar-T2");
    const FirmwareFile image =
        test::Loaded(folder.write("fw.bin", test::MakeImage(10000)), FirmwareKind::Bin);
    // The options come from the selected model here, not from the test, so this also covers what
    // the selection derives for it.
    PacketUpdate job(p.Context(), image, PacketUpdateOptionsFor(*p.shipped.selection));
    const FirmwareOutcome outcome = RunAll(job);
    ASSERT_TRUE(outcome.succeeded()) << outcome.text;
    const auto actions = p.sim.eventsOf(sim::EventKind::Action);
    ASSERT_FALSE(actions.empty());
    // The key of the first action the simulator logged is the command's bytes in hexadecimal; an
    // action logged before it would fail the test.
    EXPECT_EQ(actions[0].key, "1D 75 55 AA");
    EXPECT_EQ(p.sim.state().firmware.image, image.bytes);
}

TEST_F(FirmwareSim, APackageArrivesWhole) {
    SimPrinter p(Profile());
    p.Select("Pesk-M4BT");
    // The sections differ on purpose: 2500 and 5000 bytes are no multiples of 1024, the leading
    // numbers 1, 7, 9 have gaps, and the last section has no data but must still count among the
    // three.
    const auto bytes =
        test::MakePackage({{1, "boot.bin", "V1.02", 2500}, {7, "app.bin", "V2.10", 5000}, {9, "x", "0", 0}});
    const FirmwareFile package = test::Loaded(folder.write("fw.pkg", bytes), FirmwareKind::Package);
    PackageDownload job(p.Context(), package, PackageDownloadOptionsFor(*p.shipped.selection));
    const FirmwareOutcome outcome = RunAll(job);
    ASSERT_TRUE(outcome.succeeded()) << outcome.text;
    EXPECT_EQ(outcome.text, p.Text("_DownloadSuccess"));
    // The progress must end exactly at its total, empty section included.
    EXPECT_EQ(job.StepsDone(), job.TotalSteps());

    const sim::PrinterState state = p.sim.state();
    EXPECT_EQ(state.firmware.package, bytes);
    ASSERT_EQ(state.firmware.sections.size(), 3u);
    EXPECT_EQ(state.firmware.sections[1].name, "app.bin");
    EXPECT_EQ(state.firmware.sections[1].version, "V2.10");
    EXPECT_TRUE(state.firmware.packageAnswered);
    EXPECT_TRUE(p.sim.errors().empty());
}

TEST_F(FirmwareSim, ARestartingModelAsksForTheRestart) {
    SimPrinter p(Profile());
    p.Select("Pesk-M3");
    const FirmwareFile package =
        test::Loaded(folder.write("fw.pkg", test::MakePackage({{1, "a", "1", 100}})), FirmwareKind::Package);
    PackageDownload job(p.Context(), package, PackageDownloadOptionsFor(*p.shipped.selection));
    const FirmwareOutcome outcome = RunAll(job);
    ASSERT_TRUE(outcome.succeeded()) << outcome.text;
    // This model's success text is followed by a second line, "msgRP". The package test above,
    // with another model, expects the success text alone.
    EXPECT_EQ(outcome.text, p.Text("_DownloadSuccess") + "\r\n" + p.Text("msgRP"));
}

TEST_F(FirmwareSim, EachFaultEndsAsFailedWithItsMessage) {
    const auto packageBytes = test::MakePackage({{1, "boot", "V1", 3000}, {2, "app", "V2", 3000}});
    const auto imageBytes = test::MakeImage(8000);
    // One row for each fault. `firmware` is put inside an outer object before parsing, for example
    // {"firmware": {"corrupt_packet": 3}}, and `key` is the outcome's key exactly as the job gives
    // it, trailing space included.
    const struct {
        const char* what;
        const char* firmware; // the profile's "firmware" member
        bool package;
        const char* key;
    } cases[] = {
        {"a section refused", R"({"section_results": [0, 4]})", true, "FormGDL_err_Storage "},
        {"the package refused", R"({"package_result": 5})", true, "FormGDL_err_StorageCheck"},
        {"silence after a section header", R"({"silent_from_section": 1})", true, "_Err_ReadData"},
        {"a packet that arrives damaged", R"({"corrupt_packet": 3})", false, "FormDownloadFont_ErrIO"},
        {"silence in the middle of the image", R"({"silent_from_packet": 2})", false,
         "FormDownloadFont_ErrIO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Profile profile;
        std::string error;
        ASSERT_TRUE(sim::parseProfile(std::string(R"({"firmware": )") + c.firmware + "}", profile, error))
            << error;
        // Set after parsing, so these two values are the same for each row whatever its JSON
        // holds.
        profile.state.firmware.packLength = 1024;
        profile.state.firmware.packageEndQuietMs = 200;
        SimPrinter p(profile);
        p.Select(c.package ? "Pesk-M4BT" : "Tulkar-T2");
        // Declared outside the branches because the two jobs have different types and end with
        // their own block.
        FirmwareOutcome outcome;
        if (c.package) {
            PackageDownload job(p.Context(),
                                test::Loaded(folder.write("f.pkg", packageBytes), FirmwareKind::Package),
                                PackageDownloadOptions{});
            outcome = RunAll(job);
        } else {
            PacketUpdate job(p.Context(), test::Loaded(folder.write("f.bin", imageBytes), FirmwareKind::Bin),
                             PacketUpdateOptions{true});
            outcome = RunAll(job);
        }
        EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failure);
        EXPECT_EQ(outcome.key, c.key);
        // The message is the language file's text ("FormGDL_err_Storage " is stored without its space).
        const std::string text =
            p.Text(std::string(c.key) == "FormGDL_err_Storage " ? "FormGDL_err_Storage" : c.key);
        // An empty text would be found at the start of whatever the outcome says, and the next
        // check would pass without proving anything.
        ASSERT_FALSE(text.empty()) << c.key;
        // Searching backwards from position 0 can match only at the start, so the outcome may add
        // details after the language file's text.
        EXPECT_EQ(outcome.text.rfind(text, 0), 0u) << outcome.text;
        // The packet update shares its I/O error text with the font library download: it must not
        // tell the user a font download failed.
        EXPECT_EQ(LowerAscii(outcome.text).find("font"), std::string::npos) << outcome.text;
        const sim::PrinterState state = p.sim.state();
        if (c.package) {
            // Only a printer that refuses the whole package has had all of it.
            EXPECT_EQ(state.firmware.package == packageBytes,
                      std::string(c.key) == "FormGDL_err_StorageCheck");
        } else {
            // The 8000 bytes take eight packets, seven of 1024 and one of 832. Both packet faults
            // strike well before the eighth, so the image must stay short.
            EXPECT_LT(state.firmware.image.size(), imageBytes.size());
            EXPECT_FALSE(state.firmware.imageComplete);
        }
    }
}

} // namespace
} // namespace vorn
