#pragma once
// The printer's wired network: DHCP on or off, IPv4 address, subnet mask and default gateway, read and
// written with the key-value protocol ("eth_dhcp", "eth_ip", "eth_mask", "eth_gateway"), and the
// advanced settings panel that leads to them.
//
// The settings are kept as the Ethernet window holds them: a DHCP choice and three rows of four
// number fields. An address is sent only when all four of its fields are filled in, and only after
// each filled-in row proved to be a dotted IPv4 address (four parts of 0..255), so a typo never
// reaches the printer's network configuration. The functions never touch a window and may run on a
// worker thread.

#include "device/printer_link.h"
#include "protocol/context.h"
#include "tools/tool_message.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// The four number fields of one address row.
using AddressFields = std::array<std::string, 4>;

/// The three address rows.
enum class EthernetAddress { Ip, Mask, Gateway };

/// What the Ethernet window shows and sends.
struct EthernetSettings {
    bool dhcpOn = true;
    AddressFields ip, mask, gateway;

    AddressFields& Row(EthernetAddress row);
    const AddressFields& Row(EthernetAddress row) const;
    bool operator==(const EthernetSettings&) const = default;
};

/// The choice a reply to getval "eth_dhcp" selects: "OFF" only for exactly "off"; "on" and anything
/// else (also "ON" and no reply) select "ON".
bool DhcpOnFromReply(std::string_view reply);

/// The four fields a dotted reply fills: a reply longer than 6 characters is split at "." and its
/// first four pieces (blanks around them dropped) fill the fields; a shorter one leaves them empty.
AddressFields AddressFieldsFromReply(std::string_view reply);

/// True when none of the four fields is empty after trimming: only such a row is sent.
bool AddressComplete(const AddressFields& fields);

/// True when each field is a decimal number 0..255 (blanks around it allowed, at most 3 digits).
bool AddressValid(const AddressFields& fields);

/// "a.b.c.d" split into four fields when it is a dotted IPv4 address (four parts of 0..255, digits
/// only); nullopt otherwise. For addresses typed in one piece (vornctl).
std::optional<AddressFields> ParseDottedAddress(std::string_view text);

/// The fields joined with dots ("192.168.1.20"); "" when any field is empty.
std::string DottedAddress(const AddressFields& fields);

/// The caption key of a row ("FormParaSet_Rusk_lblIPAddress", ...).
std::string_view AddressCaptionKey(EthernetAddress row);

/// The message refusing a row that is no IPv4 address: "FormNet_MSGAddressInvalid" naming the field
/// by its caption (without the caption's colon) and showing what was typed.
ToolMessage AddressRefused(const TextSource& texts, EthernetAddress row, const AddressFields& fields);

/// The rows Set sends for `settings`: the IP address only with DHCP off, each row only when complete.
std::vector<EthernetAddress> RowsToSend(const EthernetSettings& settings);

/// The first row Set would send that is no IPv4 address, with its message; nullopt when all are.
std::optional<ToolMessage> EthernetSettingsProblem(const TextSource& texts, const EthernetSettings& settings);

/// What the window reads when it opens.
struct EthernetReadResult {
    /// False when the port did not open (the link showed why); the window then opens empty.
    bool portOpened = false;
    EthernetSettings settings;
    /// The printer's replies as they came ("" where it did not answer), in the order dhcp, ip, mask,
    /// gateway.
    std::array<std::string, 4> replies;
};

/// getval "eth_dhcp", "eth_ip", "eth_mask", "eth_gateway" (each with the default text wait) on the
/// port of the current printer, released at the end.
EthernetReadResult ReadEthernetSettings(ProtocolContext& ctx);

/// What Set did.
struct EthernetWriteResult {
    /// Set when a row was refused before anything was sent.
    std::optional<ToolMessage> refused;
    /// False when the port did not open (the link showed why) or a row was refused.
    bool portOpened = false;
    /// The keys written, in order, with the values sent ("eth_dhcp" first).
    std::vector<std::pair<std::string, std::string>> sent;
    /// "_Err_WriteData" with the code when a write failed; the keys after it were not sent.
    std::optional<ToolMessage> failure;
};

/// Set: refuses a row that is no IPv4 address; otherwise opens the port, sends "eth_dhcp" ("on" or
/// "off"), the IP address (DHCP off only) and the mask and gateway when complete, each lower-cased
/// and written as the fields each followed by "." (the printer's firmware reads an address that way),
/// and releases the port. Stops at the first failed write.
EthernetWriteResult WriteEthernetSettings(ProtocolContext& ctx, const EthernetSettings& settings);

// --- the advanced settings panel -------------------------------------------------------------------

/// The panel's buttons in their order.
enum class AdvancedButton { BtFunction, FactoryPara, Ethernet };

/// Which buttons the panel shows for `model`: Bluetooth for GroupBtFunctionButton, the
/// production-line parameters for GroupFactoryParaButton or in DebugMode, Ethernet for
/// GroupEthernetWindow.
std::vector<AdvancedButton> AdvancedButtonsFor(std::string_view model, bool debugMode);

/// True when `model` gets the Ethernet window.
bool HasEthernetWindow(std::string_view model);

struct ButtonPlace {
    int x = 0;
    int y = 0;
    bool operator==(const ButtonPlace&) const = default;
};

/// Where the panel's shown buttons go and how large its client area is.
struct AdvancedLayout {
    std::vector<ButtonPlace> places;
    int clientWidth = 0;
    int clientHeight = 0;
};

/// Two columns with a 30-pixel margin: the k-th button (from 1) on the left when k is odd, on the
/// right when even, rows (height + 30) apart. In DebugMode the production-line button goes into a
/// three-column grid from (6, 6) with 6 pixels between cells, by its index among the shown buttons.
/// Pure.
AdvancedLayout LayoutAdvancedButtons(const std::vector<AdvancedButton>& shown, int buttonWidth,
                                     int buttonHeight, bool debugMode);

/// The Ethernet and production-line buttons' check: opens the port of the current printer through
/// the TSPL object and closes it again. The open's result (0 or 5 count as open); a failure is shown
/// as "_Err_OpenPort:<code>".
int EthernetPortCheck(PrinterLink& link);

} // namespace vorn
