// What vornctl reports when the link or the text goes wrong: a reply cut by a dropped connection, a
// value the protocol's code page cannot hold, and a failure's explanation kept apart from its text.

#include "device/sdk.h"
#include "vornctl_fixture.h"

#include <gtest/gtest.h>

namespace vorn::cli_test {
namespace {

TEST_F(VornctlTest, AReplyCutByADroppedConnectionIsAFailureNotAnAnswer) {
    sim::Faults faults;
    faults.closeAfterSent = 1; // "t" of "tsc" goes out, then the printer resets the connection
    sim.setFaults(faults);
    const RunResult r = Run({"getval", "ppl", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "_Err_ReadData") << Describe(r);
    EXPECT_FALSE(r.Json().contains("reply")) << Describe(r);
    EXPECT_EQ(r.Json()["error"].value("code", 0), vorn::SdkDisconnected) << Describe(r);
}

TEST_F(VornctlTest, AValueTheCodePageCannotHoldIsRefusedBeforeAnythingIsSent) {
    // The C locale's language takes code page 1252, which has no Chinese characters.
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"setval", "bt_name", "\xE6\x89\x93\xE5\x8D\xB0\xE6\x9C\xBA"}},
        {{"do", "userfont_download", "\xE5\xAD\x97.bin"}},
        {{"setkey", "0x68", "--text", "\xE6\x89\x93", "--length", "12"}},
        {{"send", "--text", "\xE6\x89\x93"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        sim.clearLog();
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
        EXPECT_NE(r.err.find("code page 1252 has no"), std::string::npos) << Describe(r);
        EXPECT_TRUE(sim.received().empty()) << "nothing reaches the printer";
    }
    // A value the code page holds goes out in its bytes: "é" is E9 in 1252.
    const RunResult ok = Run({"setval", "bt_name", "caf\xC3\xA9"});
    EXPECT_EQ(ok.exitCode, 0) << Describe(ok);
    ASSERT_TRUE(sim.waitForEvents(1, 2000));
    const auto set = Received(sim::EventKind::Setval);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].value, "caf\xE9");
}

TEST_F(VornctlTest, AFailureKeepsItsTextAndExplainsTheCodeApart) {
    const std::string port = TcpPort();
    sim.stop(); // nobody listens: the connection is refused
    const RunResult r = Run({"--port", port, "--model", kModel, "getval", "ppl", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    const auto error = r.Json()["error"];
    const std::string openPort = LanguageText(filesDir(), "1033", "_Err_OpenPort");
    EXPECT_EQ(error.value("text", std::string()), openPort + ":" + std::to_string(vorn::SdkRefused))
        << Describe(r);
    EXPECT_EQ(error.value("hint", std::string()), LanguageText(filesDir(), "1033", "_ErrCodeHint_m14"))
        << Describe(r);
    // On stderr the explanation is the line after the message.
    EXPECT_NE(r.err.find(openPort + ":-14\n" + LanguageText(filesDir(), "1033", "_ErrCodeHint_m14")),
              std::string::npos)
        << Describe(r);
}

} // namespace
} // namespace vorn::cli_test
