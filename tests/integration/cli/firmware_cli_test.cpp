// vornctl firmware as scripts use it, against the simulated printer: the method the firmware button
// would take, file checks without a printer, updates that arrive whole, refusals that send nothing,
// the external route with a stand-in for dfu-util on PATH, and the progress bar on a terminal.

#include "integration/cli/vornctl_fixture.h"
#include "protocol/checksums.h"
#include "unit/app/test_support.h"
#include "unit/transfer/firmware_fixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vorn::cli_test {
namespace {

using nlohmann::json;

class FirmwareCli : public VornctlTest {
protected:
    // The base fixture is set up first, then the state is changed as a copy: setState has to hand
    // it back, or the simulator would keep its former firmware settings.
    void SetUp() override {
        VornctlTest::SetUp();
        auto state = sim.state();
        state.firmware.packLength = 1024;
        state.firmware.packageEndQuietMs = 200;
        sim.setState(state);
    }

    /// A model of the catalogue on the simulator's TCP port.
    std::vector<std::string> On(const std::string& model) { return {"--port", TcpPort(), "--model", model}; }

    // Returns the path so that a call can stand inside an argument list. An existing file is
    // truncated, which lets one name serve for many contents, and the stream is closed on return,
    // before the program reads the file.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = Path(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    /// Replaces `from` with `to` in a file of the files folder.
    void EditFile(const std::string& name, const std::string& from, const std::string& to) {
        const std::string path = filesDir() + "/" + name;
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Only the first match is replaced. When there is none, the assertion leaves this method
        // alone and the test goes on with the file unchanged, so the failure message names the
        // text that was looked for.
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        // The old content has been read completely by now; opening with trunc any earlier would
        // empty the file before it was copied. The temporary stream closes at the end of the
        // statement.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    /// Kemp-310 asks the printer for its update method, as the switch makes a model do.
    void KempAsksForTheMethod() {
        // The list keeps a comma on both sides of a name, so the model is added together with its
        // trailing comma and whatever follows in the list stays intact.
        EditFile("PrinterTypeList_Label.ini", "FTN_Dfu_UpdateMethod1=,", "FTN_Dfu_UpdateMethod1=,Kemp-310,");
    }

    /// A stand-in for dfu-util in `dir`: records its arguments and the image, ends with `code`.
    std::string Tool(const std::string& dir, int code) {
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/dfu-util";
        // Arguments are written one per line. The image is the second argument, after -D, and is
        // copied while the tool runs. cat is called by its full path because RunWithPath may leave
        // nothing but the test's folder on PATH.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << Path("tool-args")
                            << "'\n/bin/cat \"$2\" > '" << Path("tool-image") << "'\nexit " << code << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }

    /// Runs with PATH (and the cache folder) of the test.
    RunResult RunWithPath(const std::string& path, std::vector<std::string> args) {
        const char* old = std::getenv("PATH");
        // Copied into a string before PATH is changed, since the pointer from getenv may no longer
        // hold the old value after setenv.
        const std::string saved = old ? old : "";
        ::setenv("PATH", path.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", Path("cache").c_str(), 1);
        RunResult r = Run(std::move(args));
        ::setenv("PATH", saved.c_str(), 1);
        ::unsetenv("XDG_CACHE_HOME");
        return r;
    }
};

TEST_F(FirmwareCli, CheckNeedsNoPrinter) {
    const auto package = test::MakePackage({{1, "boot.bin", "V1.02", 2500}, {7, "app.bin", "V2", 100}});
    RunResult r = Run({"firmware", "check", Write("fw.pkg", package), "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // The sizes are those of the contents, while the outer size is that of the whole package,
    // headers included.
    const json expected = {{"kind", "package"},
                           {"size", package.size()},
                           {"sections",
                            {{{"type", 1}, {"name", "boot.bin"}, {"version", "V1.02"}, {"size", 2500}},
                             {{"type", 7}, {"name", "app.bin"}, {"version", "V2"}, {"size", 100}}}}};
    EXPECT_EQ(r.Json(), expected);

    // The same bytes under another name: the extension decides the kind, so a .bin is not looked
    // into and its sections are null.
    r = Run({"firmware", "check", Write("fw.bin", package), "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json(), (json{{"kind", "bin"}, {"size", package.size()}, {"sections", nullptr}}));
    // --kind overrules the extension, here for the file that was reported as a package above.
    r = Run({"firmware", "check", Path("fw.pkg"), "--kind", "bin", "--json"});
    EXPECT_EQ(r.Json()["kind"], "bin");

    r = Run({"firmware", "check",
             Write("cut.pkg", std::vector<std::uint8_t>(package.begin(), package.end() - 1)), "--json"});
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    // One missing byte is enough: the last section then reaches past the end of the file.
    EXPECT_EQ(ErrorKey(r), "FormFirmware_ErrSectionPastEnd");
    // Sections are numbered by their place, counted from 1. The damaged one has type 7 but is
    // called section 2.
    EXPECT_NE(r.err.find("section 2"), std::string::npos) << r.err;
    r = Run({"firmware", "check", Path("fw.pkg"), "--kind", "zip"});
    EXPECT_EQ(r.exitCode, 2);
    r = Run({"firmware", "check", Path("none.bin"), "--json"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(ErrorKey(r), "_Err_FileNotExist");
    // Counts over the whole test, so it covers the good files, the damaged one and the missing
    // one.
    EXPECT_EQ(sim.connectionsAccepted(), 0);
}

TEST_F(FirmwareCli, MethodAsTheFirmwareButtonDecides) {
    struct Case {
        const char* model;
        const char* reply; // update_method in the printer; nullptr: none
        bool asks;
        json expected;
    };
    // Without a question the model alone decides. With one, BIN selects the bin route; dfu and an
    // answer such as OTA both lead to dfu, while `reported` keeps the printer's own spelling.
    const Case cases[] = {
        {"Pesk-M4BT", nullptr, false, {{"route", "package"}, {"reported", nullptr}}},
        {"Tulkar-T2", nullptr, false, {{"route", "bin"}, {"reported", nullptr}}},
        {"Kemp-310", nullptr, false, {{"route", "dfu"}, {"reported", nullptr}}},
        {"Kemp-310", "BIN", true, {{"route", "bin"}, {"reported", "BIN"}}},
        {"Kemp-310", "dfu", true, {{"route", "dfu"}, {"reported", "dfu"}}},
        {"Kemp-310", "OTA", true, {{"route", "dfu"}, {"reported", "OTA"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + (c.reply ? c.reply : "-"));
        // The question is switched on in the type list before the program starts, because the
        // program reads that list itself.
        if (c.asks)
            KempAsksForTheMethod();
        if (c.reply)
            sim.setValue("update_method", c.reply);
        // Makes the count of questions below that of this run alone.
        sim.clearLog();
        std::vector<std::string> args = On(c.model);
        args.insert(args.end(), {"firmware", "method", "--json"});
        const RunResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_EQ(r.Json(), c.expected);
        EXPECT_EQ(sim.eventsOf(sim::EventKind::Getval).size(), c.asks ? 1u : 0u);
        // Takes the model out of the list again, so the next row starts from the original file.
        // Otherwise the name would be added once more with each asking row.
        if (c.asks)
            EditFile("PrinterTypeList_Label.ini", "FTN_Dfu_UpdateMethod1=,Kemp-310,",
                     "FTN_Dfu_UpdateMethod1=,");
    }
}

TEST_F(FirmwareCli, ABinImageAndAPackageArriveWhole) {
    // 9000 is no multiple of the 1024 set as packLength: eight times 1024 is 8192, which leaves
    // 808 over for a shorter end.
    const auto image = test::MakeImage(9000);
    // This model's own route is the package one, as MethodAsTheFirmwareButtonDecides shows, so the
    // bin image needs --method bin.
    std::vector<std::string> args = On("Pesk-M4BT");
    args.insert(args.end(),
                {"firmware", "update", Write("fw.bin", image), "--method", "bin", "--yes", "--json"});
    RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json(), (json{{"result_key", "_DownloadSuccess"}, {"text", "Download completed."}}));
    auto state = sim.state();
    EXPECT_EQ(state.firmware.image, image);
    // The checksum the simulator recorded is compared with one computed here from the original
    // bytes.
    EXPECT_EQ(state.firmware.imageCrc32, Crc32Zero(image, 0, image.size()));
    EXPECT_TRUE(state.firmware.imageComplete);
    // No bar on a pipe: a script's log stays clean.
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;

    // No --method this time: the model's own route already takes packages.
    const auto package = test::MakePackage({{1, "boot.bin", "V1", 3000}, {2, "app.bin", "V2", 1500}});
    args = On("Pesk-M4BT");
    args.insert(args.end(), {"firmware", "update", Write("fw.pkg", package), "--yes", "--json"});
    r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json()["result_key"], "_DownloadSuccess");
    // Fetched again, since the earlier `state` is a copy from before this update.
    state = sim.state();
    EXPECT_EQ(state.firmware.package, package);
    EXPECT_TRUE(sim.errors().empty());
}

TEST_F(FirmwareCli, RefusedFilesAndQuestionsSendNothing) {
    const auto package = test::MakePackage({{1, "boot", "V1", 2500}, {2, "app", "V2", 3000}});
    // Cuts at both ends and round the places where a part stops: one below, at and above 76, then
    // either side of 2576, which is 76 plus the 2500 bytes of the first section, and finally the
    // package without its last byte.
    for (std::size_t n :
         {std::size_t{0}, std::size_t{1}, std::size_t{75}, std::size_t{76}, std::size_t{77},
          std::size_t{1000}, std::size_t{2575}, std::size_t{2577}, std::size_t{4096}, package.size() - 1}) {
        SCOPED_TRACE(n);
        const std::string file =
            Write("cut.pkg", std::vector<std::uint8_t>(package.begin(),
                                                       package.begin() + static_cast<std::ptrdiff_t>(n)));
        std::vector<std::string> args = On("Pesk-M4BT");
        args.insert(args.end(), {"firmware", "update", file, "--yes", "--json"});
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
        // The key depends on where the cut falls, so the test asks only that there is one.
        EXPECT_FALSE(ErrorKey(r).empty());
    }
    std::vector<std::string> args = On("Tulkar-T2");
    args.insert(args.end(), {"firmware", "update", Write("empty.bin", {}), "--yes", "--json"});
    RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "FormFirmware_ErrEmpty");
    // Not even a connection was opened for the cut packages and the empty image: files are checked
    // before the printer is contacted.
    EXPECT_EQ(sim.connectionsAccepted(), 0);

    // Without --yes the question is refused before the printer hears of it.
    args = On("Tulkar-T2");
    // The image is valid and suits the model, which leaves the missing --yes as the reason for the
    // refusal. It counts as a cancelled run, so the exit code is 1 and not 2.
    args.insert(args.end(), {"firmware", "update", Write("fw.bin", test::MakeImage(100)), "--json"});
    r = Run(args);
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "_Cancel");
    EXPECT_TRUE(sim.received().empty());
}

TEST_F(FirmwareCli, AFileOfAnotherKindThanTheMethodSendsIsRefused) {
    // Both files are well formed, so the rows below can be refused only for the kind, not for
    // their content.
    const std::string package =
        Write("fw.pkg", test::MakePackage({{1, "boot", "V1", 500}, {2, "app", "V2", 700}}));
    const std::string image = Write("fw.bin", test::MakeImage(2000));
    struct Case {
        const char* model;
        std::string file;
        const char* method; // nullptr: the route the printer takes
    };
    const Case cases[] = {
        {"Tulkar-T2", package, nullptr}, // the BIN route
        {"Pesk-M4BT", image, nullptr},   // the package route
        {"Pesk-M4BT", package, "bin"},   {"Pesk-M4BT", package, "dfu"}, {"Tulkar-T2", image, "package"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.file + " " + (c.method ? c.method : "-"));
        std::vector<std::string> args = On(c.model);
        args.insert(args.end(), {"firmware", "update", c.file, "--yes", "--json"});
        if (c.method)
            args.insert(args.end(), {"--method", c.method});
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
        EXPECT_EQ(ErrorKey(r), "usage");
        // Read with defaults, so output without an error object gives an empty text and a failed
        // check instead of an exception that would end the test.
        EXPECT_NE(r.Json().value("error", json::object()).value("text", "").find(c.file), std::string::npos)
            << Describe(r);
        EXPECT_TRUE(sim.received().empty());
    }
    // Holds for all rows together: the mismatch is found from the model or the given method,
    // without asking the printer.
    EXPECT_EQ(sim.connectionsAccepted(), 0);
    auto state = sim.state();
    EXPECT_TRUE(state.firmware.image.empty());
    EXPECT_TRUE(state.firmware.package.empty());
}

TEST_F(FirmwareCli, APrinterFaultIsAFailure) {
    auto state = sim.state();
    // One result per section: the first is stored, the second ends with 4. The failure therefore
    // comes in the middle of an update that had begun well.
    state.firmware.sectionResults = {0, 4};
    sim.setState(state);
    std::vector<std::string> args = On("Pesk-M4BT");
    args.insert(args.end(), {"firmware", "update",
                             Write("fw.pkg", test::MakePackage({{1, "a", "1", 100}, {2, "b", "2", 100}})),
                             "--yes", "--json"});
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    // The blank at the end belongs to the key; without it the comparison fails.
    EXPECT_EQ(r.Json()["error"]["key"], "FormGDL_err_Storage ");
    // The printer's own result, 4, is passed on to the script, while the process ends with 1.
    EXPECT_EQ(r.Json()["error"]["code"], 4);
    EXPECT_EQ(r.Json()["error"]["text"], "The printer could not store the firmware.");
}

TEST_F(FirmwareCli, TheExternalRouteRunsDfuUtilOrNamesItsPackage) {
    const auto image = test::MakeImage(3000);
    const std::string file = Write("fw.bin", image);

    // No dfu-util anywhere: nothing goes to the printer, and the message names the package.
    RunResult r =
        RunWithPath(Path("empty-bin"), {"firmware", "update", file, "--method", "dfu", "--yes", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "FormFirmware_ErrNoDfuUtil");
    EXPECT_NE(r.Json()["error"]["text"].get<std::string>().find("apt install dfu-util"), std::string::npos);
    // The tool is looked for before the printer is switched to its update mode, so a computer
    // without it does not leave the printer waiting there.
    EXPECT_TRUE(sim.received().empty());

    // On PATH: the mode command, then the tool with the checked image.
    Tool(Path("tools"), 0);
    r = RunWithPath(Path("tools"), {"firmware", "update", file, "--method", "dfu", "--yes", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json()["result_key"], "_DownloadSuccess");
    const auto actions = sim.eventsOf(sim::EventKind::Action);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].key, "ZZZDFUMODE");
    // Only the first argument is fixed here. What was passed as the image is checked by its bytes
    // below, not by its path.
    EXPECT_EQ(test::readAll(Path("tool-args")).substr(0, 3), "-D\n");
    const std::string got = test::readAll(Path("tool-image"));
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), image);

    // A path in Option.ini wins over PATH, and a failing tool is a failure.
    EditFile("Option.ini", "[Option]", "[Option]\nDfuUtil=" + Tool(Path("other"), 3));
    // The tool on PATH would still end with 0, so the code 3 below can only come from the one
    // named in Option.ini.
    r = RunWithPath(Path("tools"), {"firmware", "update", file, "--method", "dfu", "--yes", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "FormFirmware_ErrDfuTool");
    EXPECT_EQ(r.Json()["error"]["code"], 3);
}

TEST_F(FirmwareCli, AProgressBarOnATerminal) {
    const std::string file = Write("fw.bin", test::MakeImage(20000));
    // Run without --json on a terminal, the opposite of the piped runs above, where no carriage
    // return may appear. An empty result stands for a failed or hung run.
    const std::string terminal = RunOnTerminal({"--port", TcpPort(), "--model", "Pesk-M4BT", "firmware",
                                                "update", file, "--method", "bin", "--yes"});
    ASSERT_FALSE(terminal.empty()) << "the update failed or hung";
    // A carriage return before the bracket means that the bar is redrawn on its own line.
    EXPECT_NE(terminal.find("\r["), std::string::npos) << terminal;
    // The last state of the bar has to be reached: the 20000 bytes are shown as 20 KB, both sent
    // and in total.
    EXPECT_NE(terminal.find("100% 20 of 20 KB sent"), std::string::npos) << terminal;
}

} // namespace
} // namespace vorn::cli_test
