/*
 * Works on plain descriptor values and never touches USB itself. A scan ranks the usable alternate
 * settings, settles on the first interface that has one and returns its best setting with the
 * endpoints to use. The two text builders name a device, the longer text being built on the
 * shorter.
 */
#include "device/usb_descriptors.h"

#include <cstdio>

namespace vorn {

namespace {
constexpr std::uint8_t kTransferTypeMask = 0x03;
constexpr std::uint8_t kTransferBulk = 0x02;
constexpr std::uint8_t kDirectionIn = 0x80;

struct Candidate {
    UsbPrinterInterface choice;
    // Lower wins: 0 is protocol 2 with bulk IN, 1 has bulk IN under another protocol, 2 can only
    // be written.
    int rank = 0;
};

std::optional<Candidate> consider(const UsbAltSettingInfo& alt) {
    if (alt.interfaceClass != kUsbClassPrinter || alt.interfaceProtocol == 3)
        return std::nullopt;
    Candidate c;
    c.choice.interfaceNumber = alt.interfaceNumber;
    c.choice.alternateSetting = alt.alternateSetting;
    for (const auto& ep : alt.endpoints) {
        if ((ep.attributes & kTransferTypeMask) != kTransferBulk)
            continue;
        if (ep.address & kDirectionIn) {
            // 0 means none found yet, since endpoint 0 is the control endpoint; the first bulk
            // endpoint of each direction is kept.
            if (c.choice.inEndpoint == 0) {
                c.choice.inEndpoint = ep.address;
                c.choice.inPacketSize = ep.maxPacketSize;
            }
        } else if (c.choice.outEndpoint == 0) {
            c.choice.outEndpoint = ep.address;
        }
    }
    if (c.choice.outEndpoint == 0)
        return std::nullopt;
    // Bidirectional first: the tools read every answer back.
    c.rank = alt.interfaceProtocol == 2 && c.choice.inEndpoint != 0 ? 0 : c.choice.inEndpoint != 0 ? 1 : 2;
    return c;
}
} // namespace

std::optional<UsbPrinterInterface> ChoosePrinterInterface(std::span<const UsbAltSettingInfo> settings) {
    std::optional<Candidate> best;
    std::optional<std::uint8_t> chosenInterface;
    for (const auto& alt : settings) {
        // Once an interface has a usable setting, later interfaces are passed over, even with a
        // better rank.
        if (chosenInterface && alt.interfaceNumber != *chosenInterface)
            continue;
        auto c = consider(alt);
        if (!c)
            continue;
        chosenInterface = alt.interfaceNumber;
        if (!best || c->rank < best->rank)
            best = c;
    }
    if (!best)
        return std::nullopt;
    return best->choice;
}

std::string UsbVidPidText(std::uint16_t vendorId, std::uint16_t productId) {
    char text[32];
    std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", vendorId, productId);
    return text;
}

std::string UsbIdentifierText(std::uint16_t vendorId, std::uint16_t productId, std::string_view instance) {
    std::string text = "USB\\" + UsbVidPidText(vendorId, productId) + "\\";
    // Spaces go too: "SN 1\2" becomes "SN12".
    for (char c : instance)
        if (c > 0x20 && c < 0x7f && c != '\\')
            text.push_back(c);
    return text;
}

} // namespace vorn
