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

/// What the language question found.
struct ProtocolAnswer {
    /// The command language number (meaningless when `failure` is set).
    int protocol = 1;
    /// The printer was asked (a model that runs two languages); false when the catalogue decided.
    bool asked = false;
    /// The question could not be asked or its answer was cut by a failing port: the SDK result code
    /// (also in LastResult); 0 when the question went through.
    int failure = 0;
    /// With a failure: true when the question itself could not be written, false when its answer
    /// was cut.
    bool failedWriting = false;
    bool ok() const { return failure == 0; }
    /// The language key of the failure's message: "_Err_WriteData" or "_Err_ReadData".
    const char* FailureKey() const { return failedWriting ? "_Err_WriteData" : "_Err_ReadData"; }
};

/// The command language of `model`:
/// - not in "HaveTwoProtocol": CPCL list 3, TSPL list 1, ESC list 0, ZPL list 4 (first match), else 1;
/// - in "GDS": getval "ppl" on the open port, upper-cased: "TSC" 1, "EPL" 5, anything else 4;
/// - otherwise 1B 1B 08 through the TSPL object (the holder of the open port), 100 ms, one byte read:
///   that byte, or 0 when nothing came.
/// A write that fails, or a read that ends in a port failure, is a failure, never a language.
/// The caller has the port open for the two asking branches.
ProtocolAnswer QueryPrinterProtocol(ProtocolContext& ctx, const PrinterProtocolLists& lists,
                                    std::string_view model);

} // namespace vorn
