#pragma once
// The command line of vornctl as plain data, and the checks that turn a bad argument into exit 2
// before anything reaches a printer. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::cli {

/// Options that stand before or after the command.
struct GlobalOptions {
    std::string filesDir;
    std::string printer; ///< entry number as typed; "" for the default (1)
    std::string port;
    std::string model;
    std::string lang;
    bool json = false;
    bool yes = false;
    std::string trace; ///< --trace FILE: JSON lines of every byte exchanged
};

/// Longest fixed wait a command accepts, so no typed number can make a command hang.
inline constexpr std::uint32_t kMaxWaitMs = 60000;

/// Highest entry number `--printer` takes: a list may hold far more than 65535 printers.
inline constexpr std::uint32_t kMaxPrinterEntry = 0x7FFFFFFF;

/// A non-negative whole number written in decimal or as 0x-hexadecimal, at most `max`; nullopt for
/// anything else (signs, blanks, other digits, overflow).
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t max);

/// Why `text` cannot stand between the quotes of a control-protocol frame, or nullopt when it can.
/// A quote or a line break would end the key or the frame early and turn the rest into a second
/// command the user never typed. Keys must not be empty; values may.
std::optional<std::string> FrameTextProblem(std::string_view what, std::string_view text,
                                            bool mayBeEmpty = false);

/// `text` between double quotes: how keys travel in a frame.
std::string Quoted(std::string_view text);

/// The printer list's port kind of a port string that ParsePortString accepted: "USB", "COM",
/// "LPT" or "NET".
std::string PortKindOfPortString(std::string_view portString);

/// A 256-byte parameter block from the contents of a file: the raw bytes, or the hexadecimal text
/// `params read` prints ("78 01 ... "). nullopt when it is neither.
std::optional<std::vector<std::uint8_t>> ParamBlockFromFile(std::string_view contents);

} // namespace vorn::cli
