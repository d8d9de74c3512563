#pragma once
// The simulated printer's state, its fault settings, and the JSON profile they are loaded from.
//
// Profile format (JSON object; every member optional, defaults are those of defaultProfile()):
//   {
//     "model": "Dulo-330",                     // informative only
//     "language": 1,                           // answer to 1B 1B 08 (0 ESC, 1 TSPL, 3 CPCL, 4 ZPL, 5 EPL)
//     "serial_no": "A5031234567",              // answer to getval "serial_no"
//     "version_bytes": [1, 2, 3],              // answer to ZZZGETVERSION (3 or 4 bytes)
//     "journey": 10000,                        // answer to ZZZGETJOURNEY: a number (sent as 4 bytes,
//                                              //   big-endian) or an array of bytes sent as they are
//     "status": {"17": 32, "18": 18},          // bytes of the 20-byte printer_status reply, by offset;
//                                              //   or an array of up to 20 bytes
//     "values": {"ppl": "tsc", "dpi": "203"},  // named keys (without quotes) and their reply text
//     "keys": {"0x00CB": [5], "0x0068": "Printer"},  // numbered keys: a byte array, or a text that
//                                              //   is padded with 00 to the key's built-in size
//     "block_layout": "A",                     // factory block of layout "A", "B" or "C" (before "block")
//     "block": {"1": 3, "2": [0, 1]},          // parameter block bytes by offset (1..253); an array
//                                              //   value fills consecutive bytes from that offset
//     "text_reply_nul": false,                 // end every getval text reply with one 00 byte
//     "rfid": {...}, "scanner": {...},         // the RFID encoder and the barcode scanner: see
//                                              //   sim/rfid_encoder.h and sim/scanner.h
//     "faults": {"reply_delay_ms": 0, "never_reply": false, "garbage_reply": false,
//                "close_after_received": -1, "close_after_sent": -1,
//                "split_after": -1, "split_delay_ms": 0,
//                "corrupt_block_marker": false, "corrupt_block_sum": false,
//                "silent_keys": ["speed", "0x00CB"], "slow_keys": {"dpi": 400}},
//     "firmware": {"pack_length": 4096, "section_results": [0, 4], ...}  // see sim/firmware_sim.h
//   }
// The profile's values are also the factory defaults that do "factory_default" restores.

#include "sim/firmware_sim_state.h"
#include "sim/rfid_encoder.h"
#include "sim/scanner.h"
#include "sim/storage_state.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn::sim {

/// What the printer holds and answers from.
struct PrinterState {
    std::string model;
    /// Named keys (without quotes) and the exact bytes getval answers; a key missing here gets no
    /// reply, as a printer that does not know it.
    std::map<std::string, std::string> values;
    /// Numbered keys: the value bytes; the size of the vector is the key's size.
    std::map<std::uint16_t, std::vector<std::uint8_t>> keys;
    /// The 256-byte parameter block as last stored. When it is sent, byte 0 is set to 0x78 and
    /// bytes 254..255 carry the sum, as the firmware builds it.
    std::array<std::uint8_t, 256> block{};
    /// The 20-byte printer_status reply; condition bits live in bytes 17 and 18.
    std::array<std::uint8_t, 20> status{};
    std::vector<std::uint8_t> versionBytes{1, 2, 3};
    std::vector<std::uint8_t> journeyBytes{0, 0, 0, 0};
    int language = 1;
    std::string serialNumber;
    bool textReplyNul = false;
    RfidEncoder rfid;
    Scanner scanner;
    /// Download and update modes, profile member "firmware" (sim/firmware_sim.h).
    FirmwareSimState firmware;
    /// RAM and flash files, the user-font library (profile member "storage", storage_state.h).
    StorageState storage;
};

/// Ways to misbehave; every reply obeys them.
struct Faults {
    int replyDelayMs = 0;            ///< every reply leaves this much later
    bool neverReply = false;         ///< swallow every reply
    bool garbageReply = false;       ///< every reply byte is XOR-ed with 0xA5 (same length, all wrong)
    long closeAfterReceived = -1;    ///< close the connection once this many bytes arrived on it
    long closeAfterSent = -1;        ///< cut a reply and close once this many bytes were sent on it
    int splitAfter = -1;             ///< send the first N bytes of a reply at once ...
    int splitDelayMs = 0;            ///< ... and the rest this much later
    bool corruptBlockMarker = false; ///< block replies start with 0x00 (sum still right)
    bool corruptBlockSum = false;    ///< block replies carry sum + 1
    /// Keys the printer holds but does not answer ("speed", "0x00CB").
    std::set<std::string> silentKeys;
    /// Keys answered this many milliseconds late, on top of reply_delay_ms.
    std::map<std::string, int> slowKeys;
};

struct Profile {
    PrinterState state;
    Faults faults;
};

/// A plausible TSPL label printer: values for the keys the tools read, the numbered keys with their
/// sizes, a valid parameter block, idle status.
Profile defaultProfile();

/// Reads a profile from JSON text over defaultProfile(). False with `error` set on bad JSON or a
/// member of the wrong type or range; `out` is then untouched.
bool parseProfile(const std::string& jsonText, Profile& out, std::string& error);

/// Reads the profile file at `path`; false with `error` when it cannot be read or parsed.
bool loadProfile(const std::string& path, Profile& out, std::string& error);

/// The built-in size of a numbered key (1, 2, 4 or 12), or 0 when the printer does not know it.
int builtinKeySize(std::uint16_t number);

} // namespace vorn::sim
