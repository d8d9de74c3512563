#pragma once
// The command language numbers of the printers, shared by the catalogue (which language a model
// speaks) and the printer link (which SDK serves it). The printers answer these numbers to the
// language query, so they are fixed.

namespace vorn {

enum PrinterProtocol : int {
    ProtocolEsc = 0,
    ProtocolTspl = 1,
    ProtocolStar = 2,
    ProtocolCpcl = 3,
    ProtocolZpl = 4,
    ProtocolEpl = 5,
};

} // namespace vorn
