/*
 * Computes, stores and verifies the sum that ends a parameter block. Storing and checking share
 * one computation, which leaves the two sum bytes out, so writing the sum does not change the
 * result of the next check.
 */
#include "protocol/param_block.h"

#include "protocol/checksums.h"

#include <span>

namespace vorn {

std::uint16_t ParamBlockSum(const ParamBlock& block) {
    return ByteSum16(std::span<const std::uint8_t>(block).first(kParamBlockSumOffset));
}

std::uint16_t ParamBlockStoredSum(const ParamBlock& block) {
    // Low byte first: stored bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(block[kParamBlockSumOffset] | (block[kParamBlockSumOffset + 1] << 8));
}

void StoreParamBlockSum(ParamBlock& block) {
    const std::uint16_t sum = ParamBlockSum(block);
    block[kParamBlockSumOffset] = static_cast<std::uint8_t>(sum & 0xFF);
    block[kParamBlockSumOffset + 1] = static_cast<std::uint8_t>(sum >> 8);
}

ParamBlockCheck CheckParamBlock(const ParamBlock& block) {
    if (block[0] != kParamBlockMarker) {
        return ParamBlockCheck::BadMarker;
    }
    return ParamBlockSum(block) == ParamBlockStoredSum(block) ? ParamBlockCheck::Ok : ParamBlockCheck::BadSum;
}

} // namespace vorn
