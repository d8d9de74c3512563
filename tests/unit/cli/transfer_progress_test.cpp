// The progress bar of vornctl's transfers and the messages written while it shows: a message never
// lands on the bar's line, and no bar is left behind.

#include "cli/cli_prompter.h"
#include "cli/transfer_progress.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace vorn::cli {
namespace {

/// A file the line writes to, read back whole.
class Captured {
public:
    Captured() : file_(std::tmpfile()) {}
    ~Captured() {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    std::FILE* file() const { return file_; }
    std::string Text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        char buf[4096];
        for (std::size_t n = 0; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;)
            text.append(buf, n);
        return text;
    }

private:
    std::FILE* file_;
};

bool WaitFor(const std::function<bool()>& holds) {
    for (int i = 0; i < 500 && !holds(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return holds();
}

constexpr std::string_view kClear = "\r\033[K";

TEST(ProgressLine, AMessageClearsTheBarFirstAndTheBarEndsCleared) {
    Captured out;
    ProgressLine line(out.file());
    TransferState state;
    state.totalBlocks = 11;
    RunWithProgress(
        [&] {
            state.sentBlocks = 11;
            // The printer still settles after the last block: the bar shows while the work goes on.
            ASSERT_TRUE(WaitFor([&] { return line.Drawn(); }));
            line.WriteLine("Download completed.");
        },
        state, line);
    const std::string text = out.Text();
    const std::string bar = "\r[" + std::string(30, '#') + "] 11/11 KB";
    const std::size_t drawn = text.find(bar);
    ASSERT_NE(drawn, std::string::npos) << text;
    const std::size_t message = text.find("Download completed.\n");
    ASSERT_NE(message, std::string::npos) << text;
    EXPECT_EQ(text.find("KBDownload"), std::string::npos) << text;
    EXPECT_EQ(text.substr(drawn + bar.size(), kClear.size() + 19),
              std::string(kClear) + "Download completed.");
    // Whether the bar came back below the message or not, none is left on the terminal.
    EXPECT_NE(text.find(kClear, text.rfind("\r[")), std::string::npos) << text;
}

TEST(ProgressLine, WithoutABarAMessageIsWrittenAsItIs) {
    Captured out;
    ProgressLine line(out.file());
    line.WriteLine("one");
    line.Clear();
    TransferState unknown; // no total yet: nothing to draw
    line.Draw(unknown);
    line.WriteLine("two");
    EXPECT_EQ(out.Text(), "one\ntwo\n");
}

TEST(ProgressLine, TheCoresMessageBoxesGoThroughTheBarsLine) {
    // The prompter writes on stderr; here stderr is a file for the length of the test.
    Captured out;
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(::fileno(out.file()), STDERR_FILENO), 0);
    TransferState state;
    state.totalBlocks = 4;
    state.sentBlocks = 2;
    StderrLine().Draw(state);
    CliPrompter prompter;
    prompter.information("caption", "Download completed.");
    StderrLine().Clear();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(out.Text(), "\r[" + std::string(15, '#') + std::string(15, '.') + "] 2/4 KB" +
                              std::string(kClear) + "Download completed.\n");
}

} // namespace
} // namespace vorn::cli
