// Writing 1 MB to a loopback TCP reader in the 1036-byte blocks of the transfer path: through the
// SDK's WriteData, and through a plain blocking send loop for comparison. Both run against the same
// kind of reader, in the same run.

#include "../tests/integration/device/loopback_server.h"
#include "device/system_sdk.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Both benchmarks push the same total in the same block size over one connection, opened before
// the timed loop and reused by every iteration, so connecting is not measured. 1,048,576 bytes
// make 1012 full blocks of 1036 and a last one of 144, hence 1013 writes per iteration. The reader
// discards what arrives, and the byte count set after the loop turns the time into a throughput
// that can be compared.
constexpr std::size_t kTotal = 1024 * 1024;
constexpr std::size_t kBlock = 1036;

/// A reader that takes everything until the writer closes.
std::unique_ptr<vorn::testing::LoopbackServer> drainingReader() {
    // The loop ends when read returns 0 at the writer's close, or a negative value on error.
    // Draining without pause matters: a full receive buffer would stall the writer and the
    // benchmark would time the reader.
    return std::make_unique<vorn::testing::LoopbackServer>([](int fd) {
        std::vector<char> buf(1 << 16);
        while (::read(fd, buf.data(), buf.size()) > 0) {
        }
    });
}

void BM_WriteDataBlocks(benchmark::State& state) {
    auto reader = drainingReader();
    vorn::TransportSdk sdk;
    vorn::SdkHandle handle = nullptr;
    sdk.PrinterCreator(&handle, "Brisk");
    if (sdk.PortOpen(handle, "NET,127.0.0.1:" + std::to_string(reader->port())) != vorn::SdkOk) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<std::uint8_t> block(kBlock, 0x5A);
    for (auto _ : state) {
        for (std::size_t sent = 0; sent < kTotal; sent += kBlock) {
            // Cuts the final block to what is left: at sent = 1,048,432 that is 144 bytes.
            auto n = static_cast<std::uint32_t>(std::min(kBlock, kTotal - sent));
            if (sdk.WriteData(handle, block.data(), n) != vorn::SdkOk) {
                state.SkipWithError("write failed");
                break;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
    sdk.PrinterDestroy(&handle);
}
BENCHMARK(BM_WriteDataBlocks)->Unit(benchmark::kMillisecond);

void BM_PlainSendBlocks(benchmark::State& state) {
    auto reader = drainingReader();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(reader->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        state.SkipWithError("connect failed");
        ::close(fd);
        return;
    }
    // Turns off Nagle's algorithm, so a short segment such as the 144-byte tail is not held back
    // until earlier data is acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<std::uint8_t> block(kBlock, 0x5A);
    for (auto _ : state) {
        for (std::size_t sent = 0; sent < kTotal; sent += kBlock) {
            std::size_t n = std::min(kBlock, kTotal - sent);
            std::size_t done = 0;
            while (done < n) {
                // A send may take only part of the block: after 500 of 1036 bytes the next call
                // starts at offset 500 with 536 left. MSG_NOSIGNAL makes a closed peer show up as
                // an error return instead of a SIGPIPE that would end the process.
                ssize_t w = ::send(fd, block.data() + done, n - done, MSG_NOSIGNAL);
                if (w <= 0)
                    break;
                done += static_cast<std::size_t>(w);
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
    ::close(fd);
}
BENCHMARK(BM_PlainSendBlocks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
