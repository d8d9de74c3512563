// vornctl fonts run as a process against the simulated printer: a font downloaded, listed, printed in
// and deleted; a file that is no font refused before anything is sent; the user-font library.

#include "integration/cli/vornctl_fixture.h"
#include "platform/text_fill.h"
#include "unit/transfer/font_fixture.h"


namespace vorn::cli_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes files of known bytes into the test's folder, gives them to the fonts commands and
// compares the simulator's storage, jobs and connections with what the program reported. Within a
// test the runs build on each other: the font that the download leaves in flash is the one later
// listed, printed in and deleted, so their order matters. Expected messages come from the shipped
// language file. The stream closes at the end of the statement, so a file is complete before
// vornctl opens it.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using VornctlFonts = VornctlTest;

TEST_F(VornctlFonts, DownloadListPrintDelete) {
    const Bytes font = test::MinimalFont(3, 1500);
    WriteBytes(Path("SANS.ttf"), font);
    const RunResult dl = Run({"--json", "fonts", "download", Path("SANS.ttf"), "--flash"});
    ASSERT_EQ(dl.exitCode, 0) << Describe(dl);
    EXPECT_EQ(dl.Json()["name"], "SANS.ttf");
    // The count fits blocks of 1024 bytes: four hold 4096, and the remaining 452 need a fifth.
    EXPECT_EQ(dl.Json()["blocks"], 5); // 4548 bytes
    EXPECT_EQ(sim.state().storage.flash.files.at("SANS.ttf").bytes, font);

    const RunResult list = Run({"--json", "fonts", "list", "--flash"});
    ASSERT_EQ(list.exitCode, 0) << Describe(list);
    EXPECT_EQ(list.Json()["fonts"], nlohmann::json::parse(R"([{"name":"SANS.ttf","area":"flash"}])"));

    sim.clearLog();
    const RunResult print = Run({"--json", "fonts", "print", "SANS.ttf", "--text", "Hi"});
    ASSERT_EQ(print.exitCode, 0) << Describe(print);
    // The program can end before the simulator has finished the job, so this waits in up to 300
    // short steps, each until one more event is logged.
    for (int i = 0; i < 300 && sim.jobs().empty(); ++i)
        sim.waitForEvents(sim.events().size() + 1, 10);
    ASSERT_FALSE(sim.jobs().empty());
    EXPECT_NE(sim.jobs().back().value.find("TEXT 10,10,\"SANS.ttf\",0,48,48,\"Hi\""), std::string::npos)
        << sim.jobs().back().value;

    const RunResult refused = Run({"--json", "fonts", "delete", "--all"});
    EXPECT_EQ(refused.exitCode, 1) << Describe(refused);
    const RunResult all = Run({"--json", "--yes", "fonts", "delete", "--all", "--flash"});
    EXPECT_EQ(all.exitCode, 0) << Describe(all);
    EXPECT_TRUE(sim.state().storage.flash.files.empty());
    EXPECT_TRUE(sim.errors().empty()) << sim.errors()[0].note;
}

TEST_F(VornctlFonts, AFileThatIsNoFontIsRefusedBeforeAnythingIsSent) {
    WriteBytes(Path("NOTE.ttf"), Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'});
    const RunResult r = Run({"--json", "fonts", "download", Path("NOTE.ttf")});
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "FormDLF_ErrFontFile");
    // Stricter than an empty log: the file has to be checked before the port is even opened.
    EXPECT_EQ(sim.connectionsAccepted(), 0);

    // The reason is the user's language too, not words written in the program.
    const RunResult zh = Run({"--lang", "2052", "--json", "fonts", "download", Path("NOTE.ttf")}, false);
    EXPECT_EQ(zh.exitCode, 2) << Describe(zh);
    // The expected text is nested: the reason is a translated text itself and fills the slot of
    // the outer message.
    EXPECT_EQ(zh.Json()["error"]["text"],
              FillNumbered(LanguageText(filesDir(), "2052", "FormDLF_ErrFontFile"),
                           {LanguageText(filesDir(), "2052", "FormDLF_ErrFontNoHeader")}));
}

TEST_F(VornctlFonts, OnATerminalTheMessagesNeverShareTheProgressBarsLine) {
    WriteBytes(Path("SANS.ttf"), test::MinimalFont(3, 3500));
    const std::string terminal = RunOnTerminal({"fonts", "download", Path("SANS.ttf"), "--flash"});
    ASSERT_FALSE(terminal.empty()) << "the download failed or hung";
    // The printer settles for a while after the last block: the full bar is on the screen then.
    ASSERT_NE(terminal.find("] 11/11 KB"), std::string::npos) << terminal;
    const std::string done = LanguageText(filesDir(), "1033", "_DownloadSuccess");
    const std::size_t at = terminal.find(done);
    ASSERT_NE(at, std::string::npos) << terminal;
    // Carriage return goes back to the start of the line and the escape sequence erases to its
    // end, so the bar is gone before the message is written.
    const std::string clear = "\r\033[K";
    // Without this check the subtraction below would wrap around for a message at the very start.
    ASSERT_GE(at, clear.size());
    EXPECT_EQ(terminal.substr(at - clear.size(), clear.size()), clear) << terminal;
    EXPECT_EQ(terminal.find("KB" + done), std::string::npos) << terminal;
}

TEST_F(VornctlFonts, UserFontLibrary) {
    Bytes library(1500);
    // The values run from 0 to 255 and start again, so the library contains every byte value and a
    // conversion of any of them would show.
    for (std::size_t i = 0; i < library.size(); ++i)
        library[i] = static_cast<std::uint8_t>(i);
    WriteBytes(Path("gbk.lib"), library);
    const RunResult r = Run({"--json", "fonts", "user-download", Path("gbk.lib"), "--encoding", "GBK"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json()["blocks"], 2);
    // The encoding is given in upper case but reaches the printer in lower case.
    EXPECT_EQ(sim.state().storage.userFontEncoding, "gbk");
    EXPECT_EQ(sim.state().storage.userFont, library);
    // The file is the one just accepted, so the encoding alone causes the refusal.
    const RunResult bad = Run({"--json", "fonts", "user-download", Path("gbk.lib"), "--encoding", "UTF8"});
    EXPECT_EQ(bad.exitCode, 2) << Describe(bad);
}

} // namespace
} // namespace vorn::cli_test
