// vornctl on many printers and over time: the traffic trace, status --watch, settings load on a list of
// printers, backup and restore, and discover; every printer a simulator on a loopback address.

#include "integration/cli/vornctl_fixture.h"
#include "integration/fleet/fleet_test_support.h"
#include "platform/text_fill.h"
#include "sim/param_block_layouts.h"

#include <future>
#include <sstream>
#include <sys/stat.h>

namespace vorn::cli_test {
namespace {

using nlohmann::json;

// Checks runs from two sides: the exit code and JSON the program gave, and the events, values and
// blocks the simulators hold. Tests of many printers rewrite the printer list first, with the
// fixture's simulator as entry 1, extra simulators after it and a port where nothing listens last;
// one failed printer is enough for exit code 1, while 2 means bad usage. Entry numbers count from
// 1, but JSON results from 0. A line that is not JSON becomes a discarded value here instead of an
// exception, so it still counts as a line and fails the checks that follow.
std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(json::parse(line, nullptr, false));
    return lines;
}

// A file that cannot be opened reads as an empty string, so callers have to check for content they
// expect, not only for content that must be absent.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VornctlFleet : public VornctlTest {
protected:
    /// A port on 127.0.0.1 where nothing listens: a printer that is switched off.
    std::string DeadPort() { return "NET,127.0.0.1:" + std::to_string(fleet_test::FreePort()); }
    // The extra printers of one LoopbackPrinters share a port number and differ only in their
    // address, so a caller must pass the address for them; the default fits the fixture's own
    // simulator.
    std::string NetPort(const sim::Simulator& s, const std::string& address = "127.0.0.1") {
        return "NET," + address + ":" + std::to_string(s.port());
    }
    // The entry always names kModel, which is what lets a backup's model match in the restore
    // tests.
    std::string Entry(const std::string& port) { return std::string(kModel) + "|NET|" + port + "||"; }
};

TEST_F(VornctlFleet, TraceHoldsEveryByteOfTheRunWithPasswordsMasked) {
    const std::string trace = Path("trace.jsonl");
    RunResult r = Run({"--trace", trace, "status"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    auto lines = JsonLines(ReadAll(trace));
    ASSERT_GE(lines.size(), 2u);
    bool askedStatus = false;
    bool gotStatus = false;
    std::uint64_t last = 0;
    for (const auto& line : lines) {
        ASSERT_TRUE(line.is_object());
        EXPECT_EQ(line["port"], TcpPort());
        // Times may repeat, as two lines can fall in the same millisecond, but they must not go
        // backwards.
        EXPECT_GE(line["t_ms"].get<std::uint64_t>(), last);
        last = line["t_ms"].get<std::uint64_t>();
        const std::string hex = line["hex"];
        // The trace holds bytes as hexadecimal, so the name is converted before the search; its
        // first letter "p", for example, is looked for as "70".
        askedStatus =
            askedStatus || (line["dir"] == "tx" && hex.find(Hex("printer_status")) != std::string::npos);
        // 40 hexadecimal digits are 20 bytes, the size of the status the simulator sends. An
        // answer split over two trace lines would not count.
        gotStatus = gotStatus || (line["dir"] == "rx" && hex.size() == 40);
    }
    EXPECT_TRUE(askedStatus);
    EXPECT_TRUE(gotStatus);
    struct stat info {};
    ASSERT_EQ(::stat(trace.c_str(), &info), 0);
    // Only the owner may read or write the trace, as it records the traffic itself.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    r = Run({"--trace", trace, "setval", "wifi_password", "hunter22"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(sim.value("wifi_password"), "hunter22") << "the printer gets the real value";
    const std::string text = ReadAll(trace);
    // A search for the plain password would prove nothing in a hexadecimal trace; what must be
    // absent is 68756E7465723232.
    EXPECT_EQ(text.find(Hex("hunter22")), std::string::npos) << text;
    // The mask replaces the value between its quotes, so the command keeps its form in the trace:
    // 222A2A2A22.
    EXPECT_NE(text.find(Hex("\"***\"")), std::string::npos) << text;
}

TEST_F(VornctlFleet, ATraceFileThatCannotBeWrittenIsBadUsageAndSendsNothing) {
    // The folder is never created, so the trace cannot be opened. Exit code 2 with an empty log
    // requires that the file is opened before the first byte goes to the printer.
    const RunResult r = Run({"--trace", Path("missing-folder/trace.jsonl"), "status"});
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_TRUE(sim.received().empty());
}

TEST_F(VornctlFleet, WatchPrintsALinePerChange) {
    std::array<std::uint8_t, 20> standby{};
    // Byte 18 is the one that differs between the two states: 0x02 is expected to be reported as
    // standby and 0x04, set further down, as printing.
    standby[18] = 0x02;
    sim.setStatus(standby);
    // Run() blocks until the program ends, so it needs a thread of its own while the test changes
    // the status. The future of std::async waits in its destructor, so a failed ASSERT below still
    // lets the run finish before the fixture is torn down.
    auto run = std::async(std::launch::async, [this] {
        return Run({"status", "--watch", "--interval", "1", "--count", "2"});
    });
    // Once the first answer went out, the printer starts printing.
    bool asked = false;
    // Waits at most 100 times 50 ms, about 5 s, for the first status query. Changing the status
    // earlier would make the first line say printing already, with no change left to report.
    for (int i = 0; i < 100 && !asked; ++i) {
        for (const auto& e : sim.eventsOf(sim::EventKind::Getval))
            asked = asked || e.key == "printer_status";
        if (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(asked);
    std::array<std::uint8_t, 20> printing{};
    printing[18] = 0x04;
    sim.setStatus(printing);
    const RunResult r = run.get();
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["conditions"][0]["key"], "FormPrinterStatus_StandBy");
    EXPECT_EQ(lines[1]["conditions"][0]["key"], "FormPrinterStatus_Printing");
    EXPECT_TRUE(lines[1]["answering"].get<bool>());
}

TEST_F(VornctlFleet, WatchBacksOffAndSaysSoWhileThePrinterDoesNotAnswer) {
    WritePrinterList({Entry(DeadPort())});
    const RunResult r = Run({"status", "--watch", "--count", "3"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // The announced wait doubles from one second. The 4 on the last line is announced but not part
    // of the time checked below, because the count ends the watch there.
    const int retries[] = {1, 2, 4};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_FALSE(lines[i]["answering"].get<bool>());
        EXPECT_EQ(lines[i]["error"]["key"], "_Err_OpenPort");
        EXPECT_EQ(lines[i]["retry_s"], retries[i]);
    }
    // 1 s and 2 s of back-off between the three attempts.
    EXPECT_GE(lines[2]["t_ms"].get<long>() - lines[0]["t_ms"].get<long>(), 3000);
}

TEST_F(VornctlFleet, SettingsLoadOnManyPrintersReportsEachAndGoesOnPastOneThatFails) {
    // Block-window printers: the second extra one answers, but its parameter block comes back with a
    // wrong sum part-way through the load; the last is switched off.
    fleet_test::LoopbackPrinters more({"127.0.0.31", "127.0.0.32"}, {1, 1});
    ASSERT_TRUE(more.Started()) << more.Error();
    std::array<std::uint8_t, 256> block{};
    ASSERT_TRUE(sim::applyBlockLayout("A", block));
    // All three start from the same block. Only entry 1 then gets density=11, so the blocks
    // compared at the end are equal because of the load and not from the start.
    for (sim::Simulator* s : {&sim, &more[0], &more[1]})
        s->setBlock(block);
    sim::Faults badSum;
    badSum.corruptBlockSum = true;
    more[1].setFaults(badSum);
    const auto dulo = [](const std::string& port) { return "Dulo-330|NET|" + port + "||"; };
    WritePrinterList({dulo(TcpPort()), dulo(NetPort(more[0], "127.0.0.31")),
                      dulo(NetPort(more[1], "127.0.0.32")), dulo(DeadPort())});
    RunResult r = Run({"settings", "set", "density=11"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    r = Run({"settings", "save", Path("room.settings")});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);

    // The range includes both ends: entries 2, 3 and 4 are loaded, while entry 1, where the
    // settings were saved, is left alone.
    r = Run({"--json", "settings", "load", Path("room.settings"), "--printers", "2-4"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    const json out = r.Json();
    ASSERT_TRUE(out.contains("results")) << r.out;
    ASSERT_EQ(out["results"].size(), 3u);
    EXPECT_EQ(out["results"][0]["printer"], 2);
    EXPECT_TRUE(out["results"][0]["ok"].get<bool>()) << out.dump();
    // Results keep the order of the range, so index i belongs to entry i + 2: index 1 is the
    // printer with the wrong sum, index 2 the one switched off.
    for (int i : {1, 2}) {
        EXPECT_EQ(out["results"][i]["printer"], i + 2);
        EXPECT_FALSE(out["results"][i]["ok"].get<bool>()) << out.dump();
        EXPECT_FALSE(out["results"][i]["error"]["text"].get<std::string>().empty());
    }
    EXPECT_EQ(out["results"][2]["error"]["key"], "_Err_OpenPort");
    // The good printer got the file's values; the failing one got no block at all.
    ASSERT_EQ(more[0].eventsOf(sim::EventKind::WriteBlock).size(), 1u);
    EXPECT_EQ(more[0].block(), sim.block());
    // The load must read the block and check its sum before it writes, or a damaged block could be
    // changed and sent back.
    EXPECT_TRUE(more[1].eventsOf(sim::EventKind::WriteBlock).empty());
    // The overall error names the failed entries by their number in the list, not by their index
    // in the results.
    EXPECT_NE(out["error"]["text"].get<std::string>().find("3, 4"), std::string::npos) << out.dump();

    // The list has four entries, so a range up to 9 is bad usage and not a load that failed on
    // some printers.
    r = Run({"settings", "load", Path("room.settings"), "--printers", "2-9"});
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
}

TEST_F(VornctlFleet, BackupSavesEachAnsweringPrinterAndRestorePutsItBackWhereTheModelMatches) {
    fleet_test::LoopbackPrinters more({"127.0.0.41"}, {1});
    ASSERT_TRUE(more.Started()) << more.Error();
    WritePrinterList({Entry(TcpPort()), Entry(NetPort(more[0], "127.0.0.41")), Entry(DeadPort())});
    sim.setValue("print_mode", "tear");
    // The two modes differ so that a backup stored under the wrong entry number would be noticed.
    more[0].setValue("print_mode", "cutter");

    const std::string dir = Path("backup");
    RunResult r = Run({"--json", "backup", "--out", dir});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    json out = r.Json();
    ASSERT_EQ(out["results"].size(), 3u) << r.out;
    EXPECT_TRUE(out["results"][0]["ok"].get<bool>()) << r.out;
    EXPECT_TRUE(out["results"][1]["ok"].get<bool>()) << r.out;
    EXPECT_FALSE(out["results"][2]["ok"].get<bool>());
    // A printer that did not answer leaves no file behind, which is why the restore below has two
    // results and not three.
    EXPECT_FALSE(std::filesystem::exists(dir + "/printer-3.json"));
    const json saved = json::parse(ReadAll(dir + "/printer-2.json"));
    EXPECT_EQ(saved["model"], kModel);
    EXPECT_EQ(saved["port"], NetPort(more[0], "127.0.0.41"));
    EXPECT_TRUE(saved["status"].contains("conditions")) << saved.dump();
    // The settings are one string inside the JSON, so the name is searched for as text.
    EXPECT_NE(saved["settings"].get<std::string>().find("cmbPrintMode"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat((dir + "/printer-2.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The printers drift; the first backup is edited to belong to another model.
    sim.setValue("print_mode", "none");
    more[0].setValue("print_mode", "tear");
    json other = json::parse(ReadAll(dir + "/printer-1.json"));
    other["model"] = "Another-Model";
    std::ofstream(dir + "/printer-1.json", std::ios::trunc) << other.dump();
    // From here on the log shows only what the restore sends, which the last check depends on.
    sim.clearLog();

    r = Run({"--json", "restore", dir});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    out = r.Json();
    ASSERT_EQ(out["results"].size(), 2u) << r.out;
    EXPECT_FALSE(out["results"][0]["ok"].get<bool>());
    EXPECT_NE(out["results"][0]["error"]["text"].get<std::string>().find("Another-Model"), std::string::npos);
    EXPECT_TRUE(out["results"][1]["ok"].get<bool>()) << r.out;
    // The value from the file has replaced "tear" here, while the refused printer keeps the "none"
    // it drifted to.
    EXPECT_EQ(more[0].value("print_mode"), "cutter");
    EXPECT_EQ(sim.value("print_mode"), "none");
    EXPECT_TRUE(sim.eventsOf(sim::EventKind::Setval).empty())
        << "nothing is written to a printer of another model";
}

TEST_F(VornctlFleet, EveryLineOfAManyPrinterRunIsInTheLanguageOfTheRun) {
    WritePrinterList({Entry(TcpPort()), Entry(DeadPort())});
    const auto zh = [this](const std::string& key) { return LanguageText(filesDir(), "2052", key); };
    // Unlike JsonLines(), this keeps empty lines, so a stray blank line in the output makes the
    // count below fail.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    const std::string dir = Path("backup");
    // With false as the second argument Run() leaves out its own --lang 1033, so 2052 is the only
    // language given.
    RunResult r = Run({"--lang", "2052", "backup", "--out", dir}, false);
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_EQ(out[0], FillNumbered(zh("_Fleet_PrinterOk"), {"1"}));
    // An empty reason leaves just the part of the text in front of it. This works as long as the
    // reason stands last in the shipped text.
    const std::string failedPrefix = FillNumbered(zh("_Fleet_PrinterFailed"), {"2", ""});
    EXPECT_EQ(out[1].substr(0, failedPrefix.size()), failedPrefix) << out[1];
    EXPECT_NE(out[1].find(zh("_Err_OpenPort")), std::string::npos) << out[1];
    // The slots take the failed entries, how many failed and how many were tried: entry 2, 1 of 2.
    EXPECT_NE(r.err.find(FillNumbered(zh("_Fleet_BackupFailed"), {"2", "1", "2"})), std::string::npos)
        << r.err;

    // The restore refuses each backup it cannot use, in the same language: one of another model, one
    // for a port no entry has, one that is no backup.
    json other = json::parse(ReadAll(dir + "/printer-1.json"));
    other["model"] = "Another-Model";
    std::ofstream(dir + "/printer-1.json", std::ios::trunc) << other.dump();
    // The model is put right again so that the port alone is the cause of the refusal.
    other["model"] = kModel;
    other["port"] = "NET,127.0.0.9:9100";
    other["printer"] = 5;
    std::ofstream(dir + "/printer-5.json", std::ios::trunc) << other.dump();
    // This is valid JSON but has a number where the model's name belongs, and no entry number.
    std::ofstream(dir + "/printer-6.json", std::ios::trunc) << "{\"model\": 3}";
    r = Run({"--lang", "2052", "--json", "restore", dir}, false);
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    const json results = r.Json()["results"];
    ASSERT_EQ(results.size(), 3u) << r.out;
    const std::pair<const char*, std::string> refusals[] = {
        {"_Restore_OtherModel",
         FillNumbered(zh("_Restore_OtherModel"), {TcpPort(), kModel, "Another-Model"})},
        {"_Restore_NoPrinterAtPort", FillNumbered(zh("_Restore_NoPrinterAtPort"), {"NET,127.0.0.9:9100"})},
        {"_Restore_NotBackup", FillNumbered(zh("_Restore_NotBackup"), {dir + "/printer-6.json"})},
    };
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i]["error"]["key"], refusals[i].first);
        EXPECT_EQ(results[i]["error"]["text"], refusals[i].second);
    }
    EXPECT_EQ(ErrorKey(r), "_Fleet_RestoreFailed");
    // The 0 stands for printer-6.json: the entry number comes from the file's content, not from
    // its name, and that file has none.
    EXPECT_EQ(r.Json()["error"]["text"], FillNumbered(zh("_Fleet_RestoreFailed"), {"1, 5, 0", "3", "3"}));
    EXPECT_TRUE(sim.eventsOf(sim::EventKind::Setval).empty());

    // A watch that ends on a printer that does not answer says so in its own words.
    WritePrinterList({Entry(DeadPort())});
    r = Run({"--lang", "2052", "status", "--watch", "--count", "1"}, false);
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_NE(r.err.find(zh("_Watch_NoAnswer")), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("did not answer"), std::string::npos) << r.err;
    r = Run({"--json", "status", "--watch", "--count", "1"});
    const auto watched = JsonLines(r.out);
    // One line is the watch's own, and the second is the closing error, even with a count of 1.
    ASSERT_EQ(watched.size(), 2u) << Describe(r);
    EXPECT_EQ(watched.back()["error"]["key"], "_Watch_NoAnswer") << Describe(r);
    EXPECT_NE(LanguageText(filesDir(), "1033", "_Watch_NoAnswer"),
              LanguageText(filesDir(), "1033", "_Err_OpenPort"));
}

TEST_F(VornctlFleet, DiscoverSweepsTheGivenSubnetAndNamesEachLanguage) {
    // The numbers select the language each simulator answers in: 1 is found as TSPL and 3 as CPCL
    // below.
    fleet_test::LoopbackPrinters printers({"127.0.0.51", "127.0.0.52"}, {1, 3});
    ASSERT_TRUE(printers.Started()) << printers.Error();
    // It uses the printers' port because the sweep tries a single port number. It must be listed,
    // but without a protocol.
    fleet_test::SilentListener silent("127.0.0.53", printers.Port());
    const RunResult r = Run({"--json", "discover", "--subnet", "127.0.0.48/28", "--tcp-port",
                             std::to_string(printers.Port()), "--timeout", "500", "--no-dns-sd"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    std::map<std::string, json> found;
    const json out = r.Json();
    for (const auto& p : out["printers"])
        found[p["address"].get<std::string>()] = p;
    // The size comes first because operator[] on the map would add an empty entry for an address
    // that is missing.
    ASSERT_EQ(found.size(), 3u) << r.out;
    EXPECT_EQ(found["127.0.0.51"]["protocol"], "TSPL");
    EXPECT_EQ(found["127.0.0.52"]["protocol"], "CPCL");
    EXPECT_FALSE(found["127.0.0.53"].contains("protocol"));
    EXPECT_EQ(found["127.0.0.51"]["via"], "sweep");
    EXPECT_EQ(found["127.0.0.51"]["port"], printers.Port());
}

TEST_F(VornctlFleet, DiscoverWithoutADaemonSaysSoAndStillSweeps) {
    if (fleet_test::DnsSdDaemonRunning())
        GTEST_SKIP() << "an Avahi daemon runs here; browsing would reach real networks";
    fleet_test::LoopbackPrinters printers({"127.0.0.61"}, {1});
    ASSERT_TRUE(printers.Started()) << printers.Error();
    const RunResult r = Run({"--json", "discover", "--subnet", "127.0.0.61", "--tcp-port",
                             std::to_string(printers.Port()), "--timeout", "500"});
    // A missing daemon is no failure of the run: it is reported in the JSON and on stderr, and the
    // exit code stays 0.
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json()["printers"].size(), 1u);
    EXPECT_FALSE(r.Json()["dns_sd"]["available"].get<bool>());
    EXPECT_NE(r.err.find(LanguageText(filesDir(), "1033", "_Discover_DnsSdUnavailable")), std::string::npos)
        << r.err;
}

// Only the /8 is too wide, with 2^24 = 16,777,216 addresses. The others have a value out of range:
// 300 exceeds the 255 of an address part, 70000 the highest port 65535, and a timeout of 0 is
// refused too.
TEST_F(VornctlFleet, DiscoverRefusesNetworksTooWideToSweep) {
    struct Case {
        std::vector<std::string> args;
    };
    // Loopback networks only: should a refusal ever fail, the sweep still reaches no other host.
    const Case cases[] = {{{"--subnet", "127.0.0.0/8"}},
                          {{"--subnet", "300.1.1.1/24"}},
                          {{"--subnet", "127.0.0.1", "--timeout", "0"}},
                          {{"--subnet", "127.0.0.1", "--tcp-port", "70000"}}};
    for (const auto& c : cases) {
        std::vector<std::string> args{"discover", "--no-dns-sd"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
    }
}

} // namespace
} // namespace vorn::cli_test
