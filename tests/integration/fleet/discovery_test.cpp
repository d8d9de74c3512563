// The sweep against simulated printers on loopback addresses: each listens on 127.0.0.x at the same
// free port, a silent listener takes connections but never answers, and one whose backlog is full never
// completes a connect. Only 127.0.0.0/8 is ever swept here.

#include "fleet/network_discovery.h"
#include "fleet_test_support.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace vorn {
namespace {

using fleet_test::FullBacklogListener;
using fleet_test::LoopbackPrinters;
using fleet_test::SilentListener;

// Gives the first entry with that address, or null when there is none. The pointer goes into the
// vector, so it holds only until the vector changes.
const FoundPrinter* Find(const std::vector<FoundPrinter>& found, const std::string& address) {
    auto it =
        std::find_if(found.begin(), found.end(), [&](const FoundPrinter& p) { return p.address == address; });
    return it == found.end() ? nullptr : &*it;
}

TEST(DiscoveryTest, TheSweepFindsEachPrinterWithItsLanguageAndTheSilentOneWithout) {
    LoopbackPrinters printers({"127.0.0.3", "127.0.0.7", "127.0.0.200"}, {1, 3, 0});
    ASSERT_TRUE(printers.Started()) << printers.Error();
    // The printers are started first because they settle the shared port. The two listeners then
    // take the same port on other addresses, so one sweep meets all three kinds of host.
    SilentListener silent("127.0.0.9", printers.Port());
    ASSERT_TRUE(silent.Listening());
    FullBacklogListener full("127.0.0.11", printers.Port());
    ASSERT_TRUE(full.Full());

    SweepOptions options;
    options.port = printers.Port();
    options.connectTimeoutMs = 500;
    options.probeTimeoutMs = 500;
    // The handler appends without a lock, so the test relies on SweepHosts not running two handler
    // calls at the same time.
    std::vector<FoundPrinter> found;
    const auto start = std::chrono::steady_clock::now();
    SweepHosts(SubnetHosts(*ParseSubnet("127.0.0.0/24")), options,
               [&](const FoundPrinter& p) { found.push_back(p); });
    // One after another, some 250 hosts at 500 ms each could take about two minutes, so the limit
    // of 20 s below tells waits side by side from waits in a row.
    const auto elapsed = std::chrono::steady_clock::now() - start;

    struct Expect {
        const char* address;
        std::optional<int> protocol;
    };
    // Language 0 is a real answer, while nullopt means that the host accepted the connection and
    // never answered. The two must not be mixed up.
    const Expect expected[] = {
        {"127.0.0.3", 1}, {"127.0.0.7", 3}, {"127.0.0.200", 0}, {"127.0.0.9", std::nullopt}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.address);
        const FoundPrinter* p = Find(found, e.address);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->port, printers.Port());
        EXPECT_EQ(p->protocol, e.protocol);
        EXPECT_EQ(p->via, "sweep");
    }
    EXPECT_EQ(Find(found, "127.0.0.11"), nullptr) << "a connect that never completes is no printer";
    // Three printers and the silent listener. An exact count also catches duplicates and hosts
    // that merely refused the connection.
    EXPECT_EQ(found.size(), 4u);
    // Every wait ran side by side: far less than one bound per host.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    // Each simulated printer was asked the language question once.
    for (auto* sim : printers.Sims())
        EXPECT_EQ(sim->eventsOf(sim::EventKind::LanguageQuery).size(), 1u);
}

TEST(DiscoveryTest, ACancelEndsTheSweepAtOnce) {
    FullBacklogListener full("127.0.0.12", 0);
    ASSERT_TRUE(full.Full());
    SweepOptions options;
    options.port = full.Port();
    // Far beyond the 5 s allowed below, so the timeout cannot end the sweep in time and only the
    // cancel can.
    options.connectTimeoutMs = 30000;
    std::atomic<bool> cancel{false};
    // The delay lets the sweep get into its wait for the connect, so the cancel has to interrupt a
    // wait already running.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    SweepHosts(
        {ParseSubnet("127.0.0.12")->network}, options, [](const FoundPrinter&) {}, &cancel);
    // Must come before the thread object is destroyed, because destroying a thread that can still
    // be joined ends the program.
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(DiscoveryTest, DiscoveryReportsEachPrinterOnceAndSaysWhenDnsSdIsMissing) {
    LoopbackPrinters printers({"127.0.0.21", "127.0.0.22"}, {1, 1});
    ASSERT_TRUE(printers.Started()) << printers.Error();
    DiscoveryOptions options;
    options.subnets = {*ParseSubnet("127.0.0.16/28"), *ParseSubnet("127.0.0.21")}; // .21 twice
    options.sweep.port = printers.Port();
    options.sweep.connectTimeoutMs = 500;
    options.sweep.probeTimeoutMs = 500;
    // Browsing would reach services of real networks; only the path without a daemon is taken here.
    options.dnsSd = !fleet_test::DnsSdDaemonRunning();
    options.dnsSdTimeoutMs = 500;
    // Counts the live reports, which are compared apart from the final list: a duplicate could be
    // missing from one and still be in the other.
    int calls = 0;
    const DiscoveryReport report = DiscoverPrinters(options, [&](const FoundPrinter&) { ++calls; });
    EXPECT_EQ(report.printers.size(), 2u);
    EXPECT_EQ(calls, 2);
    if (options.dnsSd) {
        EXPECT_FALSE(report.dnsSd.available);
        EXPECT_FALSE(report.dnsSd.error.empty());
    }
}

/// A browse that reports `services` at once, then runs until `until` says so, the cancel flag is set
/// or `boundMs` have passed; it says whether `until` held when it ended.
DnsSdBrowser StandInBrowser(std::vector<FoundPrinter> services, std::function<bool()> until, int boundMs,
                            bool* endedBecauseUntil) {
    // The services, the condition and the bound are copied into the browser, but the flag is held
    // by pointer and must outlive the browse. The integer argument is ignored, so boundMs alone
    // limits the time.
    return [=](int, const FoundHandler& found, const std::atomic<bool>* cancel) {
        for (const FoundPrinter& service : services)
            found(service);
        // Taken after the services are reported, so time spent in the handler does not shorten the
        // browse.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (!until() && !(cancel != nullptr && *cancel) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *endedBecauseUntil = until();
        return DnsSdOutcome{true, {}};
    };
}

// Leaves the protocol at its default, so a language in the result has to come from asking the
// printer.
FoundPrinter Service(const std::string& address, std::uint16_t port) {
    FoundPrinter service;
    service.address = address;
    service.port = port;
    service.via = "dns-sd";
    service.name = "Label printer on " + address;
    return service;
}

TEST(DiscoveryTest, ADnsSdFindIsReportedWhenItAnswersNotWhenTheBrowseEnds) {
    LoopbackPrinters printers({"127.0.0.41"}, {3});
    ASSERT_TRUE(printers.Started()) << printers.Error();
    // Links the two sides: the handler sets it and the browse waits for it. If finds were held
    // back until the browse ended, the browse would run its full 5000 ms and reportedDuringBrowse
    // would stay false.
    std::atomic<bool> reported{false};
    bool reportedDuringBrowse = false;
    DiscoveryOptions options;
    options.sweep.connectTimeoutMs = 500;
    options.sweep.probeTimeoutMs = 500;
    // Advertised twice (both service types lead to one raw port): asked and reported once.
    options.browser = StandInBrowser(
        {Service("127.0.0.41", printers.Port()), Service("127.0.0.41", printers.Port())},
        [&] { return reported.load(); }, 5000, &reportedDuringBrowse);
    std::vector<FoundPrinter> found;
    const DiscoveryReport report = DiscoverPrinters(options, [&](const FoundPrinter& p) {
        found.push_back(p);
        reported = true;
    });
    EXPECT_TRUE(reportedDuringBrowse) << "the find waited for the whole browse";
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].via, "dns-sd");
    EXPECT_EQ(found[0].name, "Label printer on 127.0.0.41");
    EXPECT_EQ(found[0].protocol, 3); // asked its language
    EXPECT_TRUE(report.dnsSd.available);
    EXPECT_FALSE(report.cancelled);
    // One query shows that the second advertisement was dropped before the printer was asked, and
    // not just before the report.
    EXPECT_EQ(printers.Sims()[0]->eventsOf(sim::EventKind::LanguageQuery).size(), 1u);
}

TEST(DiscoveryTest, ACancelEndsTheQuestionToADnsSdFind) {
    SilentListener silent("127.0.0.43", 0); // takes the connection, never answers
    ASSERT_TRUE(silent.Listening());
    bool unused = false;
    DiscoveryOptions options;
    // Connect, question and browse are each bounded at 30 s, and the browse condition never holds,
    // so within the 5 s limit only the cancel can end them. The kernel completes the connect,
    // which leaves the question as the wait that gets cut.
    options.sweep.connectTimeoutMs = 30000;
    options.sweep.probeTimeoutMs = 30000;
    options.browser = StandInBrowser(
        {Service("127.0.0.43", silent.Port())}, [] { return false; }, 30000, &unused);
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    int calls = 0;
    const auto start = std::chrono::steady_clock::now();
    const DiscoveryReport report = DiscoverPrinters(
        options, [&](const FoundPrinter&) { ++calls; }, &cancel);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(calls, 0) << "a find whose question was cut is not reported";
}

} // namespace
} // namespace vorn
