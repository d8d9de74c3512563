/*
 * Checks the pieces used to work on many printers: reading a selection such as "1,3,7-9", running
 * one job per printer with a limit on parallel jobs, and turning a settings backup into text and
 * back. Selections hold printer numbers counted from 1, while jobs receive an index counted from
 * 0. Parsing failures come back as an empty result with an error text, and a job's failure as the
 * text at its index.
 */
#include "fleet/printer_batch.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace vorn {
namespace {

// A selection is accepted or refused as a whole: "1," starts with a good number but yields none.
TEST(PrinterBatchTest, PrinterNumbersAreListsAndRangesWithinTheList) {
    struct Case {
        const char* text;
        std::size_t listSize;
        std::optional<std::vector<int>> numbers;
    };
    const Case cases[] = {
        {"2-5", 10, std::vector<int>{2, 3, 4, 5}},
        {"1,3,7-9", 10, std::vector<int>{1, 3, 7, 8, 9}},
        {"4", 4, std::vector<int>{4}},
        {"3-4, 1 ,3", 4, std::vector<int>{3, 4, 1}}, // each once, in the order first given
        {"2-50", 10, std::nullopt},                  // past the list
        {"0", 10, std::nullopt},
        {"5-2", 10, std::nullopt},
        {"", 10, std::nullopt},
        {"1,", 10, std::nullopt},
        {"a-b", 10, std::nullopt},
        {"-3", 10, std::nullopt},
        {"1-", 10, std::nullopt},
        {"+2", 10, std::nullopt},
        {"99999999999", 10, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto numbers = ParsePrinterNumbers(c.text, c.listSize, &error);
        EXPECT_EQ(numbers, c.numbers);
        // The error text must be set exactly when there are no numbers, so a caller can rely on
        // either one.
        EXPECT_EQ(error.empty(), c.numbers.has_value());
    }
}

TEST(PrinterBatchTest, AtMostEightRunAtOnceAndAFailingJobStopsNoOther) {
    std::atomic<int> running{0}, most{0}, done{0};
    // The requested 50 lies above kMaxParallelPrinters, so the limit checked below must come from
    // RunOnPrinters itself.
    const auto failures = RunOnPrinters(20, 50, [&](std::size_t i) {
        const int now = ++running;
        int seen = most.load();
        // Raises most to now unless another thread has stored a higher count. A failed exchange
        // reloads seen with the current value, so the loop ends once the store succeeds or seen
        // has caught up.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Holding each job for 10 ms makes jobs overlap; without it they might finish one by one
        // and most could stay at 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Counted down before the throw, so the failing job does not remain counted as running.
        --running;
        if (i == 3)
            throw std::runtime_error("printer 4 broke");
        ++done;
    });
    ASSERT_EQ(failures.size(), 20u);
    EXPECT_EQ(failures[3], "printer 4 broke");
    EXPECT_EQ(done.load(), 19);
    EXPECT_LE(most.load(), kMaxParallelPrinters);
    EXPECT_GT(most.load(), 1);
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (i != 3) {
            EXPECT_TRUE(failures[i].empty()) << i;
        }
    }
}

TEST(PrinterBatchTest, NoJobsNoThreads) {
    EXPECT_TRUE(RunOnPrinters(0, 8, [](std::size_t) { FAIL(); }).empty());
}

TEST(PrinterBatchTest, ABackupReadsBackAsWritten) {
    PrinterBackup backup;
    backup.printer = 3;
    backup.model = "Kemp-310";
    backup.port = "NET,127.0.0.7:9100";
    backup.windowClass = "TfrmParaSetKV";
    // CR LF, a bare LF and quotes need escaping in JSON, so this text shows that the settings
    // survive the round trip unchanged.
    backup.settings = "[Settings]\r\nspeed=4\r\n\"quoted\"\n";
    backup.informationJson = R"({"firmware_version":"V1.2"})";
    backup.statusJson = R"({"conditions":[]})";
    std::string error;
    const auto read = ParseBackup(BackupText(backup), &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->printer, 3);
    EXPECT_EQ(read->model, backup.model);
    EXPECT_EQ(read->port, backup.port);
    EXPECT_EQ(read->windowClass, backup.windowClass);
    EXPECT_EQ(read->settings, backup.settings);
    EXPECT_EQ(read->informationJson, backup.informationJson);
    EXPECT_EQ(BackupFileName(12), "printer-12.json");
}

// The fourth text lacks the settings; the last two have them but give the printer as a string or
// the model as a number.
TEST(PrinterBatchTest, TextsThatAreNoBackupAreRefused) {
    const char* texts[] = {
        "", "[]", "not json", R"({"printer":1,"model":"M","port":"P","window":"W"})",
        R"({"printer":"1","model":"M","port":"P","window":"W","settings":""})",
        R"({"printer":1,"model":2,"port":"P","window":"W","settings":""})",
    };
    for (const char* text : texts) {
        std::string error;
        EXPECT_FALSE(ParseBackup(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

} // namespace
} // namespace vorn
