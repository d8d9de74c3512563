// Key-value replies (getval and raw text queries) read from a printer, and the readers of the tools
// that take them apart: information, status, network, RFID, scan test, firmware method, DPI, storage.
#include "fake_printer.h"
#include "protocol/firmware_version.h"
#include "protocol/text_exchange.h"
#include "tools/network_settings.h"
#include "tools/printer_information.h"
#include "tools/printer_status.h"
#include "tools/rfid_settings.h"
#include "tools/scan_test.h"
#include "transfer/firmware_route.h"
#include "transfer/image_packing.h"
#include "transfer/picture_conversion.h"
#include "transfer/storage_manager.h"

#include <array>
#include <cstdlib>

// Drives one query against a fake printer, then hands whatever came back to every reader in turn,
// whether or not that reader belongs to the query. The first input byte picks the query and the
// reader options, and the rest supplies the printer's replies. Results are discarded, so only a
// crash or a sanitizer report counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    fuzz::FuzzInput in(data, size);
    // One byte serves several choices: 38 (0x26) gives query 38 % 4 = 2, length rule (38 >> 2) % 3
    // = 0, and sets the 0x20 flag.
    const std::uint8_t choice = in.Byte();
    fuzz::FakePrinter p;
    p.QueueReplies(in);
    std::string reply;
    switch (choice % 4) {
    case 0:
        reply = QueryGetval(p.ctx, "\"printer_status\"");
        break;
    case 1:
        reply = QueryGetvalToEnd(p.ctx, "\"version\"", 100);
        break;
    case 2:
        reply = QueryRaw(p.ctx, "ZZZGETVERSION");
        break;
    default: {
        std::array<std::uint8_t, 20> buffer{};
        const int n = QueryGetvalBytes(p.ctx, "\"printer_status\"", buffer);
        // A negative count must stop here, as the cast to size_t below would turn it into a huge
        // length.
        if (n > 0) {
            if (n == 20)
                (void)DecodePrinterStatus(buffer, p.texts);
            (void)JourneyText(std::span(buffer).first(std::min<std::size_t>(n, buffer.size())),
                              choice & 0x10);
        }
        // Copies all 20 bytes whatever n is, so the readers also meet embedded zero bytes.
        reply.assign(buffer.begin(), buffer.end());
        break;
    }
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(reply.data()),
                                              reply.size());
    (void)MileageText(reply, static_cast<PrintLengthRule>((choice >> 2) % 3));
    (void)VersionBytesText(bytes);
    (void)VersionOlderThan(bytes, {1, 2, 3});
    (void)DhcpOnFromReply(reply);
    (void)AddressFieldsFromReply(reply);
    (void)ParseDottedAddress(reply);
    (void)ParseRfidReadLength(reply);
    (void)ParseRfidLevel(reply, 30);
    (void)ScanLines(bytes);
    (void)PresetForUpdateMethod(reply);
    (void)DplControlCodesFromReply(reply, DplControlCodes{});
    (void)ParseDpiReply(reply, choice & 0x20);
    (void)ParseStorageListing(reply);
    return 0;
}
