// Passwords in the traffic trace, the simulated printer's log and `params read`: the printer gets the
// real value, and what is written down for people to read holds no password.

#include "integration/cli/vornctl_fixture.h"
#include "sim/param_block_layouts.h"

#include <sys/stat.h>

namespace vorn::cli_test {
namespace {

using nlohmann::json;

/// The simulated printer's log form: "34 33 32 31".
std::string SpacedHex(std::string_view text) {
    std::string out;
    for (char c : Hex(text)) {
        if (out.size() % 3 == 2)
            out.push_back(' ');
        out.push_back(c);
    }
    return out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SecretTrace : public VornctlTest {
protected:
    std::string WriteValue(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    /// Fails the test when `text` holds `secret` as trace hex or log hex, and, with `plain`, as text
    /// (only for secrets that cannot turn up in digits by chance).
    static void ExpectNoSecret(const std::string& text, std::string_view secret, const char* where,
                               bool plain = false) {
        EXPECT_EQ(text.find(Hex(secret)), std::string::npos) << where << ":\n" << text;
        EXPECT_EQ(text.find(SpacedHex(secret)), std::string::npos) << where << ":\n" << text;
        if (plain)
            EXPECT_EQ(text.find(secret), std::string::npos) << where << ":\n" << text;
    }
};

TEST_F(SecretTrace, ADoWithAPasswordFromAFileReachesThePrinterAndNoTraceOrLog) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string key;
        std::string argument;
    };
    const Case cases[] = {
        {"a secret key", {"do", "wifi_update_params"}, "wifi_update_params", ""},
        {"a secret argument", {"do", "reset_bt", "--arg", "bt_pwd"}, "reset_bt", "bt_pwd"},
    };
    const std::string password = "S3cretPW";
    const std::string valueFile = WriteValue("pw.txt", password + "\n");
    const std::string simLog = Path("sim.jsonl");
    ASSERT_TRUE(sim.setLogFile(simLog));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearLog();
        const std::string trace = Path(std::string("trace-") + c.key + ".jsonl");
        std::vector<std::string> args{"--trace", trace};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--value-file", valueFile});
        const RunResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << Describe(r);

        const auto received = Received(sim::EventKind::Do);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].key, c.key);
        EXPECT_EQ(received[0].argument, c.argument);
        EXPECT_EQ(received[0].value, password) << "the printer gets the real value";

        const std::string text = ReadAll(trace);
        EXPECT_NE(text.find(Hex(c.key)), std::string::npos) << "the frame is in the trace: " << text;
        EXPECT_NE(text.find(Hex("\"***\"")), std::string::npos) << text;
        ExpectNoSecret(text, password, "trace", true);
        ExpectNoSecret(r.out + r.err, password, "output", true);
    }
    sim.stop();
    ExpectNoSecret(ReadAll(simLog), password, "simulator log", true);
}

class SecretBlock : public SecretTrace {
protected:
    void SetUp() override {
        SecretTrace::SetUp();
        WritePrinterList({"Dulo-330|NET|" + TcpPort() + "|bench printer|"});
        std::array<std::uint8_t, 256> block{};
        ASSERT_TRUE(sim::applyBlockLayout("A", block));
        // The Dulo window keeps the Bluetooth password at 25..28; the factory layout holds "1234".
        std::copy(kOld.begin(), kOld.end(), block.begin() + 25);
        sim.setBlock(block);
    }

    static constexpr std::string_view kOld = "9876";
};

TEST_F(SecretBlock, ATraceAndTheLogOfAPasswordChangeHoldNeitherPassword) {
    const std::string trace = Path("trace.jsonl");
    const std::string simLog = Path("sim.jsonl");
    ASSERT_TRUE(sim.setLogFile(simLog));
    const RunResult r = Run({"--trace", trace, "settings", "set", "txtBTPWD=4321"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const auto block = sim.block();
    EXPECT_EQ(std::string(block.begin() + 25, block.begin() + 29), "4321") << "the printer gets the new one";
    ASSERT_EQ(Received(sim::EventKind::WriteBlock).size(), 1u);

    const std::string text = ReadAll(trace);
    ExpectNoSecret(text, kOld, "trace");
    ExpectNoSecret(text, "4321", "trace");
    ExpectNoSecret(r.out + r.err, kOld, "output", true);
    // The block is still there byte for byte but for the password places (the factory name stays).
    EXPECT_NE(text.find(Hex("BT-Printer")), std::string::npos) << text;
    EXPECT_NE(text.find(Hex("****")), std::string::npos) << text;

    sim.stop();
    const std::string log = ReadAll(simLog);
    ExpectNoSecret(log, "4321", "simulator log");
    ExpectNoSecret(log, kOld, "simulator log");
    EXPECT_NE(log.find("write_block"), std::string::npos) << log;
}

TEST_F(SecretBlock, ParamsReadMasksThePasswordUnlessAskedAndAMaskedTextIsNotWrittenBack) {
    const RunResult masked = Run({"--json", "params", "read"});
    ASSERT_EQ(masked.exitCode, 0) << Describe(masked);
    const std::string maskedHex = masked.Json()["block_hex"];
    ASSERT_EQ(maskedHex.size(), 256u * 3 - 1);
    EXPECT_EQ(maskedHex.substr(25 * 3, 11), "** ** ** **");
    ExpectNoSecret(masked.out, kOld, "params read", true);
    EXPECT_EQ(maskedHex.substr(9 * 3, 5), "42 54") << "the bytes around it stay: \"BT\"";

    const RunResult plain = Run({"params", "read"});
    ASSERT_EQ(plain.exitCode, 0) << Describe(plain);
    EXPECT_EQ(plain.out, maskedHex + "\n");

    const RunResult shown = Run({"--json", "params", "read", "--show-secrets"});
    ASSERT_EQ(shown.exitCode, 0) << Describe(shown);
    EXPECT_EQ(shown.Json()["block_hex"].get<std::string>().substr(25 * 3, 11), SpacedHex(kOld));

    // The --out file is the block to write back: exact, and for its owner only.
    const std::string binary = Path("block.bin");
    ASSERT_EQ(Run({"params", "read", "--out", binary}).exitCode, 0);
    EXPECT_EQ(ReadAll(binary).substr(25, 4), kOld);
    struct stat info {};
    ASSERT_EQ(::stat(binary.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A masked text would give the printer "**" for a password: refused, nothing is sent.
    const std::string text = Path("block.txt");
    std::ofstream(text) << maskedHex << "\n";
    sim.clearLog();
    const RunResult refused = Run({"params", "write", text});
    EXPECT_EQ(refused.exitCode, 2) << Describe(refused);
    EXPECT_NE(refused.err.find("--show-secrets"), std::string::npos) << Describe(refused);
    EXPECT_TRUE(sim.received().empty());
}

} // namespace
} // namespace vorn::cli_test
