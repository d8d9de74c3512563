#pragma once
// What the traffic log may keep of the bytes the link exchanged: the value of a setval or do of a secret
// key (or of a do with a secret argument) and the value bytes of a setkey of a secret key number become
// "***", and so does the answer to a getval or getkey that asked for one. In a parameter block, written
// after its header or read after the read command, each byte of a Bluetooth password place becomes '*'
// (the block keeps its 256 bytes). Everything else is kept byte for byte.

#include "device/traffic_recorder.h"
#include "protocol/param_block.h"

#include <map>
#include <string>

namespace vorn {

class SecretTrafficMasker final : public TrafficMasker {
public:
    std::vector<std::uint8_t> Mask(TrafficDirection direction, std::string_view port,
                                   std::span<const std::uint8_t> bytes) override;

private:
    struct PortState {
        /// The last write asked for a secret: what the port reads next is its value.
        bool secretAsked = false;
        /// Block bytes read since the block read command (kParamBlockSize: no block is awaited).
        std::size_t blockReplyAt = kParamBlockSize;
        /// Block bytes written since the block write header (kParamBlockSize: none is being written).
        std::size_t blockWriteAt = kParamBlockSize;
    };
    std::map<std::string, PortState, std::less<>> ports_;
};

/// The written bytes with the secret values of their control-protocol frames masked; `asksSecret`
/// is set when a frame among them asks for a secret (getval of a secret key, getkey of a secret
/// number). Pure.
std::vector<std::uint8_t> MaskWrittenSecrets(std::span<const std::uint8_t> bytes, bool& asksSecret);

} // namespace vorn
