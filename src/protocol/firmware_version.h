#pragma once
// The firmware version query that chooses between the two parameter windows of a model family.

#include "protocol/context.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vorn {

/// Most bytes a version reply holds: major, minor, patch and a beta number.
inline constexpr std::size_t kVersionReplyMaxBytes = 4;

/// The dotted parts of a version text as numbers ("1.03.0" gives 1, 3, 0); a part that is not a
/// number counts as 0.
std::vector<int> SplitVersion(std::string_view text);

/// True when the version in `reply` (one byte per part, first part first) is older than `threshold`:
/// the parts are compared in order, a part missing on either side counting as 0. Equal versions are
/// not older.
bool VersionOlderThan(std::span<const std::uint8_t> reply, const std::vector<int>& threshold);

/// Opens the port through the TSPL object, sends "ZZZGETVERSION\r\n", waits 100 ms, reads the reply and
/// closes the port. True when the printer answered with a version older than `threshold` ("1.0.0",
/// "1.03.0"): that firmware gets the family's first window, newer firmware the second. False when the
/// open fails (after its error box), when nothing or more than a version's bytes came back, or when
/// the read failed: a printer that cannot tell its version gets the newer window, as a printer whose
/// read reported success always got it.
bool QueryFirmwareVersion(ProtocolContext& ctx, std::string_view threshold);

} // namespace vorn
