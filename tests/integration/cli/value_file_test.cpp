// Secret values from a file instead of the arguments (which every user can read in /proc while
// vornctl runs): setval, do and setkey take --value-file, and the value reaches the printer as given.

#include "vornctl_fixture.h"

#include <fstream>

namespace vorn::cli_test {
namespace {

// Runs setval and setkey with --value-file against the simulated printer and checks that the value
// arrives there and does not show up in the program's own output. Each test writes its input files
// first and hands their paths to Run(); the simulator that the fixture started then tells what was
// really sent. Command lines that are refused must leave it with nothing received.
class ValueFileTest : public VornctlTest {
protected:
    // The path leads out of the files folder into the test's root folder, which TearDown()
    // removes. The temporary stream closes at the end of its statement, so the bytes are in the
    // file before vornctl starts.
    std::string WriteValue(const std::string& name, const std::string& bytes) {
        const std::string path = filesDir() + "/../" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(ValueFileTest, SecretValuesComeFromTheFileAndReachThePrinter) {
    const std::string withLineEnd = WriteValue("wifi.txt", "Hunter2 Secret\n");
    const std::string bare = WriteValue("bt.txt", "4321");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"setval, one line end dropped",
         {"setval", "wifi_password", "--value-file", withLineEnd},
         [&] { EXPECT_EQ(sim.value("wifi_password"), "Hunter2 Secret"); }},
        {"setkey text",
         {"setkey", "0x0069", "--value-file", bare, "--length", "4"},
         [&] {
             // The four characters arrive as text bytes in file order, not as the number 4321.
             EXPECT_EQ(sim.keyValue(0x0069), (std::vector<std::uint8_t>{'4', '3', '2', '1'}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run(c.args);
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        c.check();
        EXPECT_EQ(r.out.find("Secret"), std::string::npos);
        EXPECT_EQ(r.err.find("Secret"), std::string::npos);
    }
}

TEST_F(ValueFileTest, AValueGivenTwiceOrAFileThatCannotBeReadIsBadUsageAndNothingIsSent) {
    const std::string file = WriteValue("v.txt", "x");
    const std::vector<std::string> cases[] = {
        {"setval", "wifi_password", "inline", "--value-file", file},
        {"setval", "wifi_password", "--value-file", filesDir() + "/../missing.txt"},
        {"setkey", "0x0069", "--text", "1234", "--value-file", file, "--length", "4"},
        {"setval", "wifi_password"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
    }
    // One look after the loop covers all the runs, since the log is not cleared between them.
    EXPECT_TRUE(sim.received().empty());
}

} // namespace
} // namespace vorn::cli_test
