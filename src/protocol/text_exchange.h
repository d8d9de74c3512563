#pragma once
// Exchanges of the text verbs (do, setval, getval) over the printer link. Every exchange is write,
// fixed wait, read, on the current SDK object; each SDK result lands in the link's LastResult.
// Opening the port goes through the link's OpenPortOrReport/ReleasePort, which serve the binary key
// exchanges too.
//
// Senders follow the convention of the tools: true when the write FAILED.

#include "protocol/context.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

/// Default wait before a text reply is read.
inline constexpr int kTextReplyWaitMs = 100;
/// Capacity of a text reply.
inline constexpr std::uint32_t kTextReplyCapacity = 512;

/// do `key`: opens (reporting a failure), writes, releases. True when the write failed; false
/// otherwise, also when the port could not be opened (the open message has been shown then).
bool SendDoCommand(ProtocolContext& ctx, std::string_view key);
/// do `key`: with `open`, opens (reporting a failure) and releases at the end; without, the caller
/// holds the port. True when the port could not be opened or the write failed.
bool SendDoFrame(ProtocolContext& ctx, std::string_view key, bool open);
/// do `key`, port left open. Result as SendDoCommand.
bool SendDoNoClose(ProtocolContext& ctx, std::string_view key);
/// do `key` "value", port left open. Result as SendDoCommand.
bool SendDoWithValue(ProtocolContext& ctx, std::string_view key, std::string_view value);
/// do `key` argument "value", port left open. Result as SendDoCommand.
bool SendDoWithArgs(ProtocolContext& ctx, std::string_view key, std::string_view argument,
                    std::string_view value);

/// setval `key` "value" on the open port; true when the write failed.
bool SendSetval(ProtocolContext& ctx, std::string_view key, std::string_view value);
/// As SendSetval with the value lower-cased.
bool SendSetvalLower(ProtocolContext& ctx, std::string_view key, std::string_view value);
/// The BuildSetvalFrame frame (never lower-cased) on the open port; true when the write failed.
bool SendSetvalFrame(ProtocolContext& ctx, std::string_view key, std::string_view value);

/// getval `key` on the open port, wait, ReadData of up to 512 bytes: the reply as ReplyText, "" when
/// no byte arrived, the write failed or the read ended in a failure (LastResult tells which). An
/// empty key writes nothing and only waits and reads.
std::string QueryGetval(ProtocolContext& ctx, std::string_view key, int waitMs = kTextReplyWaitMs);
/// As QueryGetval, reading with ReadDataEOF; "" whenever that read reports a failure.
std::string QueryGetvalToEnd(ProtocolContext& ctx, std::string_view key, int waitMs);
/// `text` CR LF (no prefix, no verb) on the open port, then as QueryGetval. An empty text writes
/// nothing.
std::string QueryRaw(ProtocolContext& ctx, std::string_view text, int waitMs = kTextReplyWaitMs);
/// getval `key` with its own open and release, waiting 50 ms and reading up to buffer.size() bytes
/// into `buffer`. The number of bytes received; 0 when the port could not be opened (after the open
/// message); -1 when the write or the read failed.
int QueryGetvalBytes(ProtocolContext& ctx, std::string_view key, std::span<std::uint8_t> buffer);
/// As QueryGetvalBytes on the open port: the bytes the printer sent (more than buffer.size() when its
/// reply was longer than the buffer; only buffer.size() of them are kept), -1 on a failure.
int ReadGetvalBytes(ProtocolContext& ctx, std::string_view key, std::span<std::uint8_t> buffer);

} // namespace vorn
