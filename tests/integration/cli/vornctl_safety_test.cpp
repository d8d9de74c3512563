// What keeps scripts from acting on the wrong printer or trusting an answer that never came: the
// model is never guessed, every result names its printer, "ok" can be proved with a question, and the
// values behind the shown texts come as numbers.

#include "vornctl_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vorn::cli_test {
namespace {

using nlohmann::json;

const json* ModelNamed(const json& models, const std::string& name) {
    for (const auto& m : models)
        if (m["name"] == name)
            return &m;
    return nullptr;
}

TEST_F(VornctlTest, ModelsListsTheCatalogueWithLanguageAndToolsWithoutTouchingAPrinter) {
    const RunResult r = Run({"models", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const json models = r.Json()["models"];
    ASSERT_TRUE(models.is_array());
    const struct {
        const char* model;
        const char* language;
    } cases[] = {{"Kemp-310", "TSPL"}, {"TiboS-M2", "CPCL"}, {"Ossa-58", "ESC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const json* m = ModelNamed(models, c.model);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ((*m)["language"], c.language);
        EXPECT_FALSE((*m)["tools"].empty());
    }
    const auto& kempTools = (*ModelNamed(models, "Kemp-310"))["tools"];
    EXPECT_NE(std::find(kempTools.begin(), kempTools.end(), "btnPrinterInformation"), kempTools.end());
    EXPECT_FALSE(r.FullJson().contains("printer")) << "no printer was involved";
    EXPECT_EQ(sim.connectionsAccepted(), 0);
}

// Installed, the program keeps its working files in the user's data folder. Listing the models is
// reading: it scans no USB printer (the tools would follow whatever is plugged in) and leaves no USB
// check record behind, for any model.
TEST_F(VornctlTest, ModelsScansNoUsbPrinterAndWritesNoRecord) {
    // The built program as the package lays it out: <prefix>/bin and <prefix>/share/vorn-utility/files.
    const std::filesystem::path prefix = Path("usr");
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share/vorn-utility");
    std::filesystem::copy_file(VORN_BIN_DIR "/vornctl", prefix / "bin/vornctl");
    std::filesystem::copy(filesDir(), prefix / "share/vorn-utility/files",
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path dataHome = Path("fresh-data");
    std::filesystem::create_directories(dataHome);
    std::vector<std::string> env = {"XDG_DATA_HOME=" + dataHome.string(), "XDG_CONFIG_HOME=" + Path("config"),
                                    "XDG_CACHE_HOME=" + Path("cache"), "HOME=" + Path("home"), "LC_ALL=C"};
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        env.push_back(std::string("ASAN_OPTIONS=") + asan);

    const RunResult installed = RunProgram((prefix / "bin/vornctl").string(),
                                           {"--lang", "1033", "models", "--json"}, env, kDeadlineMs);
    ASSERT_EQ(installed.exitCode, 0) << Describe(installed);
    // Whatever start-up makes (the empty working folder, the settings file) may be there; nothing
    // below the working folder: a model's folder holds its USB check record.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataHome))
        written.push_back(std::filesystem::relative(entry.path(), dataHome).string());
    EXPECT_TRUE(std::none_of(written.begin(), written.end(), [](const std::string& p) {
        return p.find("PgmOrCdr/") != std::string::npos;
    })) << ::testing::PrintToString(written);
    // The same list as from the program folder of the build.
    const RunResult built = Run({"models", "--json"});
    ASSERT_EQ(built.exitCode, 0) << Describe(built);
    EXPECT_EQ(installed.Json(), built.Json());
    EXPECT_EQ(sim.connectionsAccepted(), 0);
}

TEST_F(VornctlTest, AMissingFilesFolderIsBadUsageAndReadingTheListNeverCreatesIt) {
    RunResult r = RunBare({"--files-dir", Path("no-such-folder"), "printers", "--json"});
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "usage");

    const auto list = std::filesystem::path(filesDir()) / "PrinterList.txt";
    std::filesystem::remove(list);
    r = Run({"printers", "--json"});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json()["printers"], json::array());
    EXPECT_FALSE(std::filesystem::exists(list)) << "a command that reads the list must not write one";
}

TEST_F(VornctlTest, TestAndProbeTellAnOpenPortFromAPrinterThatAnswers) {
    RunResult r = Run({"test", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json(), json({{"connected", true}, {"answered", true}}));
    r = Run({"probe", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json()["answered"], true);
    EXPECT_EQ(r.Json()["key"], "ppl");
    EXPECT_FALSE(r.Json()["reply"].get<std::string>().empty());

    // A printer that takes the connection but never answers: the port opens, the question fails.
    sim::Faults faults;
    faults.neverReply = true;
    sim.setFaults(faults);
    r = Run({"test", "--json"});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json(), json({{"connected", true}, {"answered", false}}));
    EXPECT_NE(r.err.find(LanguageText(filesDir(), "1033", "_ConnectNoAnswer")), std::string::npos)
        << Describe(r);
    r = Run({"probe", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(r.Json()["answered"], false);
    EXPECT_EQ(ErrorKey(r), "_Err_ReadData");

    // Nobody listening: no connection at all.
    const std::string port = TcpPort();
    sim.stop();
    r = Run({"--port", port, "--model", kModel, "test", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(r.Json()["connected"], false);
    EXPECT_EQ(ErrorKey(r), "_Err_OpenPort");
}

TEST_F(VornctlTest, EveryPrinterResultNamesItsPrinter) {
    RunResult r = Run({"printers", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    ASSERT_EQ(r.Json()["printers"].size(), 2u);
    EXPECT_EQ(r.Json()["printers"][0]["entry"], 1);
    EXPECT_EQ(r.Json()["printers"][1]["entry"], 2);

    const struct {
        std::vector<std::string> args;
        int exit;
        json printer;
    } cases[] = {
        {{"--printer", "2", "status"}, 0, {{"entry", 2}, {"model", kModel}, {"port", PtyPort()}}},
        {{"getval", "ppl"}, 0, {{"entry", 1}, {"model", kModel}, {"port", TcpPort()}}},
        {{"--port", TcpPort(), "--model", "Dulo-330", "getval", "ppl"},
         0,
         {{"entry", nullptr}, {"model", "Dulo-330"}, {"port", TcpPort()}}},
        // A failed exchange still says which printer failed.
        {{"--port", "NET,127.0.0.1:1", "--model", kModel, "status"},
         1,
         {{"entry", nullptr}, {"model", kModel}, {"port", "NET,127.0.0.1:1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        r = Run(args);
        EXPECT_EQ(r.exitCode, c.exit) << Describe(r);
        EXPECT_EQ(r.Printer(), c.printer) << Describe(r);
    }
}

TEST_F(VornctlTest, AnEntryFarDownALongListIsReached) {
    // Installers keep lists of tens of thousands of printers; an entry number is not a 16-bit one.
    std::vector<std::string> lines(70000, std::string(kModel) + "|USB|USB||");
    lines.push_back(std::string(kModel) + "|NET|" + TcpPort() + "|last|");
    WritePrinterList(lines);
    const RunResult r = Run({"--printer", "70001", "getval", "ppl", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Printer(), (json{{"entry", 70001}, {"model", kModel}, {"port", TcpPort()}}));
    const RunResult past = Run({"--printer", "70002", "getval", "ppl", "--json"});
    EXPECT_EQ(past.exitCode, 2) << Describe(past);
}

TEST_F(VornctlTest, ASingleLanguageModelIsNotAskedItsLanguage) {
    const RunResult r = Run({"protocol", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json(), json({{"number", 1}, {"name", "TSPL"}, {"asked", false}}));
    EXPECT_TRUE(Received(sim::EventKind::LanguageQuery).empty());
}

TEST_F(VornctlTest, InfoGivesTheValuesBehindTheShownTexts) {
    sim.setVersionBytes({2, 7, 15});
    sim.setJourneyBytes({0x00, 0x00, 0x27, 0x10}); // 10000 units
    const RunResult r = Run({"info", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const json j = r.Json();
    EXPECT_EQ(j["version"], json::array({2, 7, 15})) << j.dump();
    ASSERT_TRUE(j["length_m"].is_number()) << j.dump();
    // The number is the one the text shows: "30 (m)" for units of 3 mm, "10 (m)" in millimetres.
    const std::string shown = j["print_length"];
    EXPECT_EQ(shown.rfind(std::to_string(static_cast<int>(j["length_m"].get<double>())) + " (m)", 0), 0u)
        << j.dump();
    if (j["produce_date"].is_null()) {
        EXPECT_TRUE(j["date"].is_null()) << j.dump();
    } else {
        EXPECT_EQ(j["date"].get<std::string>().size(), 10u) << j.dump();
    }
}

TEST_F(VornctlTest, TheParameterBlockOfANonTsplModelTravelsInItsOwnCommands) {
    WritePrinterList({"TiboS-M2|NET|" + TcpPort() + "||"});
    RunResult r = Run({"params", "read", "--show-secrets", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    auto reads = Received(sim::EventKind::ReadBlock);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].key, "other") << "12 62, not the TSPL read command";

    const std::string block = Path("block.txt");
    std::ofstream(block) << r.Json()["block_hex"].get<std::string>();
    sim.clearLog();
    r = Run({"params", "write", block, "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const auto writes = Received(sim::EventKind::WriteBlock);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].key, "other");
}

} // namespace
} // namespace vorn::cli_test
