#pragma once
// What the traffic log may keep of the bytes the link exchanged: the value of a setval of a secret key
// and the value bytes of a setkey of a secret key number become "***", and so does the answer to a
// getval or getkey that asked for one. Everything else is kept byte for byte.

#include "device/traffic_recorder.h"

#include <map>
#include <string>

namespace vorn {

class SecretTrafficMasker final : public TrafficMasker {
public:
    std::vector<std::uint8_t> Mask(TrafficDirection direction, std::string_view port,
                                   std::span<const std::uint8_t> bytes) override;

private:
    /// Ports whose last write asked for a secret: what they read next is its value.
    std::map<std::string, bool, std::less<>> secretAsked_;
};

/// The written bytes with the secret values of their control-protocol frames masked; `asksSecret`
/// is set when a frame among them asks for a secret (getval of a secret key, getkey of a secret
/// number). Pure.
std::vector<std::uint8_t> MaskWrittenSecrets(std::span<const std::uint8_t> bytes, bool& asksSecret);

} // namespace vorn
