/*
 * Asks the printer for its firmware version and tells whether it is older than a threshold text.
 * The threshold is split into numbers, the reply bytes are taken as numbers directly, and both are
 * compared part by part. The port is opened and closed within one query, and an exchange that
 * fails gives the same false as a version that is not older.
 */
#include "protocol/firmware_version.h"

#include "platform/log_sink.h"
#include "protocol/fixed_commands.h"
#include "protocol/link_io.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vorn {
namespace {

constexpr int kVersionReplyWaitMs = 100;
/// Room for a reply longer than a version, so one is told apart from a version.
constexpr std::uint32_t kVersionReadCapacity = 16;

} // namespace

std::vector<int> SplitVersion(std::string_view text) {
    std::vector<int> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view piece = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        int value = 0;
        // from_chars leaves value alone when no number can be read, so an empty or non-numeric
        // piece stays 0; "03" gives 3.
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        parts.push_back(value);
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

bool VersionOlderThan(std::span<const std::uint8_t> reply, const std::vector<int>& threshold) {
    const std::size_t n = std::max(reply.size(), threshold.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int have = i < reply.size() ? reply[i] : 0;
        const int wanted = i < threshold.size() ? threshold[i] : 0;
        // The first differing part decides: reply bytes 1, 2 against "1.03.0" stop at 2 < 3 and
        // give true, whatever follows.
        if (have != wanted) {
            return have < wanted;
        }
    }
    return false;
}

bool QueryFirmwareVersion(ProtocolContext& ctx, std::string_view threshold) {
    const std::vector<int> parts = SplitVersion(threshold);
    PrinterLink& link = ctx.link;
    const int opened = OpenTsplPort(link);
    if (!OpenSucceeded(opened)) {
        ReportTsplOpenFailure(ctx, opened);
        return false;
    }
    const std::span<const std::uint8_t> query(reinterpret_cast<const std::uint8_t*>(kVersionQuery.data()),
                                              kVersionQuery.size());
    const int written = link.WritePortWith(SdkKind::Tspl, query);
    std::array<std::uint8_t, kVersionReadCapacity> bytes{};
    std::uint32_t count = 0;
    // Starts as the write result, so a failed write skips the wait and the read and still ends in
    // the false return below.
    int readResult = written;
    if (written == SdkOk) {
        link.clock().sleepMs(kVersionReplyWaitMs);
        readResult = link.ReadPortWith(SdkKind::Tspl, bytes.data(), kVersionReadCapacity, count);
    }
    // Closed before any result is judged, so each return after a successful open leaves the port
    // closed.
    CloseTsplPort(link);
    count = std::min<std::uint32_t>(count, kVersionReadCapacity);
    if (readResult != SdkOk || count == 0) {
        return false;
    }
    if (count > kVersionReplyMaxBytes) {
        logMessage(LogLevel::Warning, "protocol",
                   "version query answered with " + std::to_string(count) + " bytes: not a version");
        return false;
    }
    return VersionOlderThan(std::span<const std::uint8_t>(bytes).first(count), parts);
}

} // namespace vorn
