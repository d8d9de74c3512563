/*
 * Cuts an image into self-describing packets and judges the printer's answers, without any input
 * or output of its own. BuildOtaPacket relies on OtaPayloadLength for its bounds, and
 * OtaPacketCount uses the same arithmetic, so indexes from 0 to count - 1 are those with a
 * payload.
 */
#include "transfer/firmware_packets.h"

#include "protocol/checksums.h"

#include <algorithm>

namespace vorn {
namespace {

void PutLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::uint32_t OtaPacketCount(std::size_t imageSize, std::uint32_t packetSize) {
    if (packetSize == 0)
        return 0;
    // 2500 bytes in packets of 1024 give 2 full packets and a remainder of 452, so 3.
    return static_cast<std::uint32_t>(imageSize / packetSize + (imageSize % packetSize != 0 ? 1 : 0));
}

std::uint32_t OtaPayloadLength(std::size_t imageSize, std::uint32_t packetSize, std::uint32_t index) {
    if (packetSize == 0)
        return 0;
    // Multiplied in 64 bits: index 4194304 with packets of 1024 would wrap to offset 0 in 32 bits
    // and pass for the first packet.
    const std::uint64_t offset = static_cast<std::uint64_t>(index) * packetSize;
    if (offset >= imageSize)
        return 0;
    // For packet 2 of that 2500-byte image the offset is 2048, and the smaller of 1024 and 452 is
    // taken.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(packetSize, imageSize - offset));
}

std::vector<std::uint8_t> BuildOtaPacket(std::span<const std::uint8_t> image, std::uint32_t index,
                                         std::uint32_t packetSize) {
    const std::uint32_t length = OtaPayloadLength(image.size(), packetSize, index);
    // A nonzero length guarantees that the payload lies inside the image, which subspan requires.
    if (length == 0)
        return {};
    const auto offset = static_cast<std::uint32_t>(static_cast<std::uint64_t>(index) * packetSize);
    const auto payload = image.subspan(offset, length);
    std::vector<std::uint8_t> packet(kOtaPacketPrefix.begin(), kOtaPacketPrefix.end());
    packet.reserve(kOtaPacketHeaderSize + length);
    PutLittleEndian32(packet, offset);
    PutLittleEndian32(packet, length);
    // The CRC covers the payload alone, not the prefix, offset or length.
    PutLittleEndian32(packet, Crc32Zero(payload, 0, payload.size()));
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

bool OtaReplyAccepted(std::span<const std::uint8_t> reply) {
    // The size is tested first because the indexing after it needs all 8 bytes.
    return reply.size() == kOtaReplySize && reply[0] == 0x1B && reply[1] == 0x1C && reply[2] == 0x26 &&
           reply[7] == 0;
}

std::string_view PackageResultKey(std::uint8_t code) {
    switch (code) {
    case 1:
        return "FormGDL_err_Type";
    case 2:
        return "FormGDL_err_Head";
    case 3:
        return "FormGDL_err_Crc";
    case 4:
        return "FormGDL_err_Storage "; // the key ends with a space in the language files
    case 5:
        return "FormGDL_err_StorageCheck";
    case 6:
        return "FormGDL_err_Name";
    // Code 0 and unknown codes look alike here, so a caller must test the code itself to know that
    // a package was accepted.
    default:
        return "";
    }
}

} // namespace vorn
