#include "protocol/text_exchange.h"

#include "protocol/frames.h"
#include "protocol/link_io.h"

#include <algorithm>
#include <array>

namespace vorn {
namespace {

/// Wait before the byte reply of QueryGetvalBytes.
constexpr int kByteReplyWaitMs = 50;

/// Opens, writes, leaves the port open. True when the write failed; false when it succeeded or the
/// port could not be opened (the link has shown the open message).
bool SendLeavingOpen(ProtocolContext& ctx, const std::optional<Frame>& frame) {
    if (!ctx.link.OpenPortOrReport()) {
        return false;
    }
    return WriteFrame(ctx, frame) != SdkOk;
}

enum class ReadMode { Data, ToEnd };

/// Writes `frame` unless it is empty, waits, reads a text reply of up to 512 bytes.
std::string TextQuery(ProtocolContext& ctx, const std::optional<Frame>& frame, int waitMs, ReadMode mode) {
    if (!frame || !frame->empty()) {
        if (WriteFrame(ctx, frame) != SdkOk) {
            return {};
        }
    }
    ctx.link.clock().sleepMs(waitMs);
    std::array<std::uint8_t, kTextReplyCapacity> buffer{};
    std::uint32_t count = 0;
    const int result = mode == ReadMode::Data
                           ? ctx.link.ReadPort(buffer.data(), kTextReplyCapacity, count)
                           : ctx.link.ReadPortToEnd(buffer.data(), 0, kTextReplyCapacity, 0, 0, count);
    // A read that ends in a failure (the printer went away mid-reply) is no answer, whatever part of
    // one came before it; LastResult keeps the failure for the caller's message.
    if (result != SdkOk) {
        return {};
    }
    count = std::min<std::uint32_t>(count, kTextReplyCapacity);
    return ReplyText(std::span<const std::uint8_t>(buffer).first(count));
}

} // namespace

bool SendDoCommand(ProtocolContext& ctx, std::string_view key) {
    if (!ctx.link.OpenPortOrReport()) {
        return false;
    }
    const bool failed = WriteFrame(ctx, BuildDoFrame(key, ctx.codePage)) != SdkOk;
    ctx.link.ReleasePort();
    return failed;
}

bool SendDoFrame(ProtocolContext& ctx, std::string_view key, bool open) {
    if (open && !ctx.link.OpenPortOrReport()) {
        return true;
    }
    const bool failed = WriteFrame(ctx, BuildDoFrame(key, ctx.codePage)) != SdkOk;
    if (open) {
        ctx.link.ReleasePort();
    }
    return failed;
}

bool SendDoNoClose(ProtocolContext& ctx, std::string_view key) {
    return SendLeavingOpen(ctx, BuildDoFrame(key, ctx.codePage));
}

bool SendDoWithValue(ProtocolContext& ctx, std::string_view key, std::string_view value) {
    return SendLeavingOpen(ctx, BuildDoWithValueFrame(key, value, ctx.codePage));
}

bool SendDoWithArgs(ProtocolContext& ctx, std::string_view key, std::string_view argument,
                    std::string_view value) {
    return SendLeavingOpen(ctx, BuildDoWithArgsFrame(key, argument, value, ctx.codePage));
}

bool SendSetval(ProtocolContext& ctx, std::string_view key, std::string_view value) {
    return WriteFrame(ctx, BuildSetvalFrame(key, value, false, ctx.codePage)) != SdkOk;
}

bool SendSetvalLower(ProtocolContext& ctx, std::string_view key, std::string_view value) {
    return WriteFrame(ctx, BuildSetvalFrame(key, value, true, ctx.codePage)) != SdkOk;
}

bool SendSetvalFrame(ProtocolContext& ctx, std::string_view key, std::string_view value) {
    return SendSetval(ctx, key, value);
}

std::string QueryGetval(ProtocolContext& ctx, std::string_view key, int waitMs) {
    return TextQuery(ctx, BuildGetvalFrame(key, ctx.codePage), waitMs, ReadMode::Data);
}

std::string QueryGetvalToEnd(ProtocolContext& ctx, std::string_view key, int waitMs) {
    return TextQuery(ctx, BuildGetvalFrame(key, ctx.codePage), waitMs, ReadMode::ToEnd);
}

std::string QueryRaw(ProtocolContext& ctx, std::string_view text, int waitMs) {
    return TextQuery(ctx, BuildRawLineFrame(text, ctx.codePage), waitMs, ReadMode::Data);
}

int QueryGetvalBytes(ProtocolContext& ctx, std::string_view key, std::span<std::uint8_t> buffer) {
    if (!ctx.link.OpenPortOrReport()) {
        return 0;
    }
    const int received = ReadGetvalBytes(ctx, key, buffer);
    ctx.link.ReleasePort();
    return received < 0 ? -1 : std::min(received, static_cast<int>(buffer.size()));
}

int ReadGetvalBytes(ProtocolContext& ctx, std::string_view key, std::span<std::uint8_t> buffer) {
    if (WriteFrame(ctx, BuildGetvalFrame(key, ctx.codePage)) != SdkOk) {
        return -1;
    }
    ctx.link.clock().sleepMs(kByteReplyWaitMs);
    std::uint32_t count = 0;
    std::uint32_t extra = 0;
    const auto capacity = static_cast<std::uint32_t>(buffer.size());
    if (ctx.link.ReadPortKnownLength(buffer.data(), capacity, count, extra) != SdkOk) {
        return -1;
    }
    return static_cast<int>(std::min(count, capacity) + extra);
}

} // namespace vorn
