#include "protocol/firmware_version.h"

#include "protocol/fixed_commands.h"
#include "protocol/link_io.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <vector>

namespace vorn {
namespace {

constexpr int kVersionReplyWaitMs = 100;

/// The dotted parts as numbers; a part that is not a number counts as 0.
std::vector<int> SplitVersion(std::string_view text) {
    std::vector<int> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view piece = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        int value = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        parts.push_back(value);
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

bool VersionAnswer(int readResult, const std::array<std::uint8_t, 3>& bytes,
                   const std::vector<int>& threshold) {
    if (readResult <= 0) {
        return false;
    }
    const std::size_t n = std::min<std::size_t>(threshold.size(), bytes.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (threshold[i] > bytes[i]) {
            return true;
        }
    }
    return threshold.size() >= 3;
}

} // namespace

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
    link.WritePortWith(SdkKind::Tspl, query);
    link.clock().sleepMs(kVersionReplyWaitMs);
    std::array<std::uint8_t, 3> bytes{};
    std::uint32_t count = 0;
    const int readResult = link.ReadPortWith(SdkKind::Tspl, bytes.data(), 1, count);
    const bool answer = VersionAnswer(readResult, bytes, parts);
    CloseTsplPort(link);
    return answer;
}

} // namespace vorn
