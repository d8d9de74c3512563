#pragma once
// The printer status readout: getval "printer_status" answers 20 bytes whose bytes 17 and 18 carry
// the condition bits. Every set condition becomes one line of its language text, in table order.
// The window and `vornctl status` both call RefreshPrinterStatus.

#include "platform/text_source.h"
#include "protocol/context.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// Length of the status reply.
inline constexpr std::size_t kStatusReplyLength = 20;

/// One condition bit and the language key of its line.
struct StatusConditionRow {
    std::size_t byte;
    std::uint8_t mask;
    std::string_view key;
};

/// The conditions in the order they are listed (byte 18 bit 0 first, byte 17 bit 5 last).
std::span<const StatusConditionRow> StatusConditionTable();

/// One set condition: its language key and its text in the current language.
struct StatusCondition {
    std::string key;
    std::string text;
};

/// The set conditions of a reply of exactly kStatusReplyLength bytes, in table order; the caller
/// checks the length.
std::vector<StatusCondition> DecodePrinterStatus(std::span<const std::uint8_t> reply,
                                                 const TextSource& texts);

/// The outcome of one refresh.
struct PrinterStatus {
    /// False when the port could not be opened; the message has been shown and the status area
    /// keeps what it showed before.
    bool portOpened = false;
    /// True when exactly 20 bytes arrived.
    bool replyOk = false;
    /// Why it failed: the open result when the port did not open, else the read's result (0 when
    /// a reply came but was no status word).
    int code = 0;
    std::vector<StatusCondition> conditions;
    /// The status area text: each condition's text followed by CR LF, "" when none is set, or the
    /// "_Err_ReadData" text when the reply was missing or of another length.
    std::string text;
};

/// Opens CurrentPortString (a failure shows the "_Err_OpenPort" text alone), asks for the status
/// word, decodes it, closes the port.
PrinterStatus RefreshPrinterStatus(ProtocolContext& ctx);

} // namespace vorn
