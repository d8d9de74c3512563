#pragma once
// The storage commands of the command languages the simulated printer can emulate, as they arrive
// on the wire. Written from the wire format alone (no product code), like the rest of the parser.
//
//   TSPL  "~!F" CR LF                        directory listing        -> Storage TSPL list
//         KILL E,"name" CR LF                delete                   -> Storage TSPL delete
//         RUN "name" CR LF                   run a stored template    -> Storage TSPL run
//         DOWNLOAD E,"name",N, + N bytes     download of a BMP file   -> Storage TSPL download
//         DOWNLOAD E,"name" CR LF + bytes + CR LF "EOP" CR LF   a template or font -> Storage TSPL download
//   ZPL   ~DGE:name,total,per-row, + total x "XX "               graphic -> Storage ZPL download
//         ~DSE:name.FNT,units, + 2 x units bytes                 font    -> Storage ZPL font
//         (listing, deleting and printing come inside ^XA..^XZ jobs)
//   DPL   (only while the printer runs DPL; SOH, STX and CR are its control codes)
//         SOH D STX IEB name CR + a BMP file (its own header gives the length) -> Storage DPL download
//         SOH D STX iET id(2) name CR + 8 hex digits N + N bytes                -> Storage DPL font
//         STX WG / STX WF, STX xEG name CR / STX xE name CR, STX m, STX Kc..., each to its line end
//                                                                  -> Storage DPL list/delete/command
//         STX L ... "E" line                                        label format -> Storage DPL label
//
// A Storage event carries the language in `key`, the action in `argument` ("list", "delete", "run",
// "download", "font", "label", "command"), the stored name in `value` and a download's bytes in
// `data`. Pure code.

#include "sim/wire_buffer.h"
#include "sim/wire_parser.h"

#include <cstdint>
#include <vector>

namespace vorn::sim {

/// What the printer's language setting tells the parser: whether DPL commands are taken, and the DPL
/// control characters.
struct StorageDialect {
    bool dpl = false;
    std::uint8_t soh = 0x01;
    std::uint8_t stx = 0x02;
    std::uint8_t cr = 0x0D;
    bool operator==(const StorageDialect&) const = default;
};

enum class StorageParse { NoMatch, NeedMore, Done };

/// Recognises a storage command at the start of `buf`. Done: `event` is filled and its bytes are
/// taken from `buf`. NeedMore: it may be one, wait (never returned with `atEnd`; then an incomplete
/// command is an error event). NoMatch: the bytes are something else.
StorageParse parseStorageCommand(WireBuffer& buf, bool atEnd, const StorageDialect& dialect, Event& event);

/// Largest download a storage command may announce.
inline constexpr std::size_t kMaxStorageDownload = 16u * 1024 * 1024;

} // namespace vorn::sim
