#pragma once
// Which command language the selected printer runs: from the catalogue's lists, or asked of the
// printer for models that can run two.

#include "protocol/context.h"

#include <string_view>

namespace vorn {

/// The catalogue lists the language query consults. The application implements it over the model
/// catalogue (membership: the model name with a comma on each side occurs in the list).
class PrinterProtocolLists {
public:
    virtual ~PrinterProtocolLists() = default;
    /// True when `model` is a member of the list under `key` of section "ParameterSet".
    virtual bool InParameterSetList(std::string_view key, std::string_view model) const = 0;
    /// True when `model` is a member of the protocol list `name` ("TSPL", "CPCL", "ESC", "ZPL") as built
    /// at start-up (file list merged with the edition's).
    virtual bool InProtocolList(std::string_view name, std::string_view model) const = 0;
};

/// The command language number of `model`:
/// - not in "HaveTwoProtocol": CPCL list 3, TSPL list 1, ESC list 0, ZPL list 4 (first match), else 1;
/// - in "GDS": getval "ppl" on the open port, upper-cased: "TSC" 1, "EPL" 5, anything else 4;
/// - otherwise 1B 1B 08 through the TSPL object, 100 ms, one byte read: that byte, or 0 when the read
///   failed or brought nothing.
/// The caller has the port open for the two asking branches.
int QueryPrinterProtocol(ProtocolContext& ctx, const PrinterProtocolLists& lists, std::string_view model);

} // namespace vorn
