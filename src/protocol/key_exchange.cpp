/*
 * Sends and fetches printer settings as binary key frames over the link in the context. Setters
 * turn their value into bytes and pass the frame to SendKeyFrame. The byte, word and block getters
 * go through KeyRead, either on a port the caller already holds or, through KeyReadOwnPort, on one
 * opened and released around the exchange. GetKeyText stands apart: it has no open option and
 * reads up to a fixed capacity instead of an exact length.
 */
#include "protocol/key_exchange.h"

#include "protocol/frames.h"
#include "protocol/link_io.h"

#include <algorithm>
#include <array>

namespace vorn {
namespace {

/// Waits before a binary reply is read; the printer needs a little longer to gather several bytes.
constexpr int kKeyReplyWaitMs = 50;
constexpr int kKeyBytesReplyWaitMs = 60;
/// GetKeyText reads no more than 128 bytes.
constexpr std::uint32_t kKeyTextCapacity = 128;

// True means failure here, the reverse of the usual sense. An empty frame is one that could not be
// built; it is refused before the link is written, and the reason is left in LastResult.
bool SendKeyFrame(ProtocolContext& ctx, const Frame& frame) {
    if (frame.empty()) {
        ctx.link.SetLastResult(SdkBadArgument);
        return true;
    }
    return ctx.link.WritePort(frame) != SdkOk;
}

/// Writes the getkey frame for into.size() bytes, waits, reads exactly that many. -1 when the write or
/// the read failed, else the bytes that arrived.
int KeyRead(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::span<std::uint8_t> into,
            int waitMs) {
    const auto length = static_cast<std::uint32_t>(into.size());
    // The frame carries the length in one byte, so 256 would be cast to 0. Checking first means
    // nothing is written for a request that cannot be expressed.
    if (length > 0xFF) {
        ctx.link.SetLastResult(SdkBadArgument);
        return -1;
    }
    if (ctx.link.WritePort(BuildGetKeyFrame(access, key, static_cast<std::uint8_t>(length))) != SdkOk) {
        return -1;
    }
    ctx.link.clock().sleepMs(waitMs);
    std::uint32_t count = 0;
    if (ctx.link.ReadPort(into.data(), length, count) != SdkOk) {
        return -1;
    }
    // The clamp keeps the result within the buffer, whatever count the link reports.
    return static_cast<int>(std::min(count, length));
}

/// KeyRead between OpenPortOrReport and ReleasePort; 0 when the port could not be opened.
int KeyReadOwnPort(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::span<std::uint8_t> into,
                   int waitMs) {
    if (!ctx.link.OpenPortOrReport()) {
        return 0;
    }
    const int received = KeyRead(ctx, access, key, into, waitMs);
    // Released whether KeyRead succeeded or gave -1, so a failed exchange does not leave the port
    // held.
    ctx.link.ReleasePort();
    return received;
}

} // namespace

bool SetKeyText(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::string_view text,
                std::size_t n, bool lowerCase) {
    const auto value = KeyTextValue(text, n, lowerCase, ctx.codePage);
    if (!value) {
        // Passing nullopt makes WriteFrame log the code page problem and store the result without
        // writing.
        return WriteFrame(ctx, std::nullopt) != SdkOk;
    }
    return SendKeyFrame(ctx, BuildSetKeyFrame(access, key, *value));
}

bool SetKeyByte(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint8_t value) {
    const std::array<std::uint8_t, 1> bytes{value};
    return SendKeyFrame(ctx, BuildSetKeyFrame(access, key, bytes));
}

bool SetKeyWord(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint16_t value) {
    // Low byte first: 0x0142 travels as 42 01.
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(value & 0xFF),
                                            static_cast<std::uint8_t>(value >> 8)};
    return SendKeyFrame(ctx, BuildSetKeyFrame(access, key, bytes));
}

bool SetKeyBytes(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key,
                 std::span<const std::uint8_t> value) {
    return SendKeyFrame(ctx, BuildSetKeyFrame(access, key, value));
}

std::string GetKeyText(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint8_t n) {
    if (ctx.link.WritePort(BuildGetKeyFrame(access, key, n)) != SdkOk) {
        return {};
    }
    ctx.link.clock().sleepMs(kKeyReplyWaitMs);
    std::array<std::uint8_t, kKeyTextCapacity> buffer{};
    std::uint32_t count = 0;
    if (ctx.link.ReadPortToEnd(buffer.data(), 0, kKeyTextCapacity, 0, 0, count) != SdkOk) {
        return {};
    }
    // first(count) is undefined beyond the buffer's 128 bytes, so the count is limited before the
    // span is cut.
    count = std::min(count, kKeyTextCapacity);
    return ReplyText(std::span<const std::uint8_t>(buffer).first(count));
}

int GetKeyByte(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint8_t& value, bool open) {
    std::array<std::uint8_t, 1> byte{};
    const int received = open ? KeyReadOwnPort(ctx, access, key, byte, kKeyReplyWaitMs)
                              : KeyRead(ctx, access, key, byte, kKeyReplyWaitMs);
    // `value` keeps what the caller had in it unless the byte arrived.
    if (received == 1) {
        value = byte[0];
    }
    return received;
}

int GetKeyWord(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint16_t& value,
               bool open) {
    std::array<std::uint8_t, 2> bytes{};
    const int received = open ? KeyReadOwnPort(ctx, access, key, bytes, kKeyReplyWaitMs)
                              : KeyRead(ctx, access, key, bytes, kKeyReplyWaitMs);
    // The array starts zeroed, so a reply of the single byte 0x42 gives 0x0042. With 0 or -1
    // `value` is left alone.
    if (received > 0) {
        value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    }
    return received;
}

int GetKeyBytes(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::span<std::uint8_t> buffer,
                bool open) {
    const int received = open ? KeyReadOwnPort(ctx, access, key, buffer, kKeyBytesReplyWaitMs)
                              : KeyRead(ctx, access, key, buffer, kKeyBytesReplyWaitMs);
    // Without this test a failed write or read would fall into the comparison below and come out
    // as 0, like a short reply. The link reads straight into the caller's buffer, so after a 0 it
    // may hold part of a reply.
    if (received < 0) {
        return -1;
    }
    return received == static_cast<int>(buffer.size()) ? received : 0;
}

} // namespace vorn
