#pragma once
// Exchanges of the binary verbs (getkey, setkey) over the printer link: a 16-bit key number, an
// access byte (1, or 0 in factory mode where the caller passes it) and raw value bytes.
//
// Setters write once on the open port, with no wait and no read, and give true when the write
// FAILED. Getters write the getkey frame, wait and read exactly the wanted length.

#include "protocol/context.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

/// Text value: the text in the code page, optionally lower-cased, cut or zero-padded to `n` bytes.
bool SetKeyText(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::string_view text,
                std::size_t n, bool lowerCase);
bool SetKeyByte(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint8_t value);
/// Little-endian 16-bit value.
bool SetKeyWord(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint16_t value);
/// Raw value bytes; more than 255 cannot be framed and fail without a write.
bool SetKeyBytes(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key,
                 std::span<const std::uint8_t> value);

/// getkey with length `n` on the open port, wait 50 ms, ReadDataEOF of up to 128 bytes: the reply as
/// ReplyText; "" when the write or the read failed.
std::string GetKeyText(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint8_t n);
/// One byte. With `open` the exchange opens (reporting a failure) and releases the port itself.
/// 1 when the byte arrived; 0 when nothing arrived or the port could not be opened; -1 when the write
/// or the read failed.
int GetKeyByte(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint8_t& value, bool open);
/// A little-endian 16-bit value with its own open and release (without `open`: on the port the
/// caller holds). The bytes received (1: the value is that one byte; 2), 0 as GetKeyByte, -1 when the
/// write or the read failed.
int GetKeyWord(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::uint16_t& value,
               bool open = true);
/// buffer.size() bytes (at most 255) with its own open and release (without `open`: on the port the
/// caller holds), waiting 60 ms. buffer.size() when exactly that many arrived, else 0; -1 when the
/// write or the read failed.
int GetKeyBytes(ProtocolContext& ctx, std::uint8_t access, std::uint16_t key, std::span<std::uint8_t> buffer,
                bool open = true);

} // namespace vorn
