#pragma once
// The bytes of the two firmware transfers, as pure functions: the packets of the packet update (a
// do "ota" frame, offset, length and CRC-32, then the payload), the check of a packet reply, and the
// one-byte result codes of the package download.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vorn {

/// The do "ota" frame every packet starts with: ESC FS "& V1 do \"ota\"" CR LF.
inline constexpr std::array<std::uint8_t, 17> kOtaPacketPrefix = {
    0x1B, 0x1C, 0x26, 0x20, 0x56, 0x31, 0x20, 0x64, 0x6F, 0x20, 0x22, 0x6F, 0x74, 0x61, 0x22, 0x0D, 0x0A};
/// Prefix, then offset, length and CRC-32 (4 bytes each, little-endian), then the payload.
inline constexpr std::size_t kOtaPacketHeaderSize = kOtaPacketPrefix.size() + 12;
/// The printer's answer to each packet.
inline constexpr std::size_t kOtaReplySize = 8;

/// The number of packets of an image: size div packet size, plus one for a remainder. 0 for a
/// packet size of 0 (no transfer can run with it).
std::uint32_t OtaPacketCount(std::size_t imageSize, std::uint32_t packetSize);

/// The payload length of packet `index`: the packet size, the rest for the last packet, 0 past the
/// end.
std::uint32_t OtaPayloadLength(std::size_t imageSize, std::uint32_t packetSize, std::uint32_t index);

/// Packet `index` of `image` (offset = index x packet size). Empty when the index is past the end or
/// the packet size is 0. Pure.
std::vector<std::uint8_t> BuildOtaPacket(std::span<const std::uint8_t> image, std::uint32_t index,
                                         std::uint32_t packetSize);

/// A packet reply is accepted when all 8 bytes arrived, the first three are 1B 1C 26 and the last is
/// 0; the bytes between are the printer's own.
bool OtaReplyAccepted(std::span<const std::uint8_t> reply);

/// The message key of a package result code: "" for 0 (accepted), "FormGDL_err_Type" for 1 ..
/// "FormGDL_err_Name" for 6, and "" for any other code (shown as an error box with no text).
std::string_view PackageResultKey(std::uint8_t code);

} // namespace vorn
