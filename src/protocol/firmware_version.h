#pragma once
// The firmware version query that chooses between the two parameter windows of a model family.

#include "protocol/context.h"

#include <string_view>

namespace vorn {

/// Opens the port through the TSPL object, sends "ZZZGETVERSION\r\n", waits 100 ms and reads one byte
/// into a zeroed three-byte buffer, then closes the port. Answers false when the open fails (after its
/// error box) or when ReadData reports 0 or a negative code; only a positive read code leads to the
/// comparison of `threshold` ("1.0.0", "1.03.0") part by part with the buffer bytes: true at the first
/// part greater than its byte, else true when the threshold has three or more parts.
/// Our SDK's ReadData gives 0 or a negative code, so every printer gets false here.
bool QueryFirmwareVersion(ProtocolContext& ctx, std::string_view threshold);

} // namespace vorn
