#pragma once
// Small steps the exchanges of this layer share: writing a built frame, opening the port through the
// TSPL object whatever the current language, and the open-failure message of the block and version
// exchanges.

#include "device/sdk.h"
#include "protocol/context.h"
#include "protocol/frames.h"

#include <optional>

namespace vorn {

/// Writes `frame` through the current SDK object. A frame that could not be built (unknown code page)
/// is not written: SdkBadArgument, also stored as LastResult, and a log line.
int WriteFrame(ProtocolContext& ctx, const std::optional<Frame>& frame);

/// Opens CurrentPortString through the TSPL object, whatever CurrentProtocol says (the parameter block
/// and version commands go through that object on every printer). Result as PrinterLink::OpenPort.
int OpenTsplPort(PrinterLink& link);
/// Closes the port opened by OpenTsplPort (through the object that holds it).
void CloseTsplPort(PrinterLink& link);

/// The error box of a failed TSPL open in the block and version exchanges: the code first, a colon,
/// the "_Err_OpenPort" text and what the code means.
void ReportTsplOpenFailure(ProtocolContext& ctx, int code);

} // namespace vorn
