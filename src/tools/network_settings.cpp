/*
 * Turns the printer's replies about its wired network into four text fields per address row and
 * back, and places the buttons of the advanced panel. A read asks for DHCP first and then for the
 * rows in the order of kRows. A write takes its rows from RowsToSend twice, once to check them
 * before the port is opened and once to build the values, so what was checked is what is sent.
 * Both hold the port through ReleasedPort, which gives it back on each way out.
 */
#include "tools/network_settings.h"

#include "catalogue/builtin_groups.h"
#include "protocol/frames.h"
#include "protocol/key_table.h"
#include "protocol/text_exchange.h"

#include <charconv>

namespace vorn {
namespace {

// The result is a view into `text` and lives no longer than it, so callers that keep a piece copy
// it into a string. A text of blanks alone gives an empty view.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

/// A dotted part: 1 to 3 digits, 0..255.
bool AddressPartValid(std::string_view part) {
    // The shape test comes first: with one to three digits the number cannot overflow an int, so
    // the result of from_chars needs no check. "256" passes here and fails the range below, "007"
    // is accepted as 7, and an empty part or a sign is refused.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    int value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    return value <= 255;
}

// Reading and sending both follow this order, and the reply of row i is stored in replies[i + 1],
// so a change of order here also moves the replies.
constexpr std::array<EthernetAddress, 3> kRows{EthernetAddress::Ip, EthernetAddress::Mask,
                                               EthernetAddress::Gateway};

std::string_view RowKey(EthernetAddress row) {
    switch (row) {
    case EthernetAddress::Ip:
        return KeyText(TextKey::EthIp);
    case EthernetAddress::Mask:
        return KeyText(TextKey::EthMask);
    case EthernetAddress::Gateway:
        break;
    }
    return KeyText(TextKey::EthGateway);
}

/// The port of one window action: opened through the current SDK object (a failure reported by the
/// link) and released on every path.
class ReleasedPort {
public:
    explicit ReleasedPort(PrinterLink& link) : link_(link), opened_(link.OpenPortOrReport()) {}
    ~ReleasedPort() {
        if (opened_)
            link_.ReleasePort();
    }
    // A copy would release the same port a second time.
    ReleasedPort(const ReleasedPort&) = delete;
    ReleasedPort& operator=(const ReleasedPort&) = delete;
    bool opened() const { return opened_; }

private:
    PrinterLink& link_;
    bool opened_;
};

} // namespace

AddressFields& EthernetSettings::Row(EthernetAddress row) {
    return row == EthernetAddress::Ip ? ip : row == EthernetAddress::Mask ? mask : gateway;
}

const AddressFields& EthernetSettings::Row(EthernetAddress row) const {
    return row == EthernetAddress::Ip ? ip : row == EthernetAddress::Mask ? mask : gateway;
}

bool DhcpOnFromReply(std::string_view reply) {
    return reply != "off";
}

AddressFields AddressFieldsFromReply(std::string_view reply) {
    AddressFields fields;
    if (reply.size() <= 6)
        return fields;
    std::size_t start = 0;
    for (std::string& field : fields) {
        // After the last piece `start` is one past the end, where substr would throw. "192.168.1"
        // therefore fills three fields and leaves the fourth empty, and AddressComplete then keeps
        // that row from being sent.
        if (start > reply.size())
            break;
        const std::size_t dot = reply.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? reply.size() : dot;
        field = std::string(Trim(reply.substr(start, end - start)));
        // Steps over the dot. A reply with a closing dot, "192.168.1.20.", still gives its four
        // fields, because the loop ends with the fourth and ignores the rest.
        start = end + 1;
    }
    return fields;
}

bool AddressComplete(const AddressFields& fields) {
    for (const std::string& field : fields)
        if (Trim(field).empty())
            return false;
    return true;
}

// An empty field fails too, since AddressPartValid refuses it, so a row that passes here is also
// complete.
bool AddressValid(const AddressFields& fields) {
    for (const std::string& field : fields)
        if (!AddressPartValid(Trim(field)))
            return false;
    return true;
}

std::optional<AddressFields> ParseDottedAddress(std::string_view text) {
    AddressFields fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t dot = text.find('.', start);
        const bool last = i + 1 == fields.size();
        // A dot must follow each part but the last. "1.2.3" stops at the third part, which has no
        // dot after it, and "1.2.3.4.5" at the fourth, which still has one. Blanks are not
        // trimmed, so they make a part invalid.
        if (last != (dot == std::string_view::npos))
            return std::nullopt;
        const std::size_t end = last ? text.size() : dot;
        const std::string_view part = text.substr(start, end - start);
        if (!AddressPartValid(part))
            return std::nullopt;
        fields[i] = std::string(part);
        start = end + 1;
    }
    return fields;
}

std::string DottedAddress(const AddressFields& fields) {
    std::string text;
    for (const std::string& field : fields) {
        if (field.empty())
            return {};
        // Works as the test for the first field because an empty field has already ended the
        // function.
        if (!text.empty())
            text += '.';
        text += field;
    }
    return text;
}

std::string_view AddressCaptionKey(EthernetAddress row) {
    switch (row) {
    case EthernetAddress::Ip:
        return "FormParaSet_Rusk_lblIPAddress";
    case EthernetAddress::Mask:
        return "FormParaSet_Rusk_lblSubnet";
    case EthernetAddress::Gateway:
        break;
    }
    return "FormParaSet_Rusk_lblDefautGateway";
}

ToolMessage AddressRefused(const TextSource& texts, EthernetAddress row, const AddressFields& fields) {
    std::string caption = texts.textOf(AddressCaptionKey(row));
    // The captions end with a colon ("IP地址：", "IP address:"), which a message does not want.
    for (std::string_view colon : {std::string_view("\xEF\xBC\x9A"), std::string_view(":")}) {
        // Removes the colon as a whole: the full-width one is three bytes in UTF-8, and cutting
        // fewer would leave a broken character at the end of the caption.
        while (caption.size() >= colon.size() && caption.ends_with(colon))
            caption.erase(caption.size() - colon.size());
    }
    std::string typed;
    for (std::size_t i = 0; i < fields.size(); ++i)
        typed += (i == 0 ? "" : ".") + std::string(Trim(fields[i]));
    return {"FormNet_MSGAddressInvalid",
            FillNumbered(texts.textOf("FormNet_MSGAddressInvalid"), {std::string_view(Trim(caption)), typed}),
            true};
}

std::vector<EthernetAddress> RowsToSend(const EthernetSettings& settings) {
    std::vector<EthernetAddress> rows;
    // A row with an empty field is left out without a message. With DHCP on, a complete mask and
    // gateway are still in the list.
    for (EthernetAddress row : kRows) {
        if (row == EthernetAddress::Ip && settings.dhcpOn)
            continue;
        if (AddressComplete(settings.Row(row)))
            rows.push_back(row);
    }
    return rows;
}

std::optional<ToolMessage> EthernetSettingsProblem(const TextSource& texts,
                                                   const EthernetSettings& settings) {
    // Rows that would not be sent are not judged, so a mistyped IP address does not block the
    // write while DHCP is on.
    for (EthernetAddress row : RowsToSend(settings))
        if (!AddressValid(settings.Row(row)))
            return AddressRefused(texts, row, settings.Row(row));
    return std::nullopt;
}

EthernetReadResult ReadEthernetSettings(ProtocolContext& ctx) {
    EthernetReadResult result;
    ReleasedPort port(ctx.link);
    if (!port.opened())
        return result;
    result.portOpened = true;
    // A key without an answer gives "", which reads as DHCP on here and as four empty fields for a
    // row, so one silent key does not end the read.
    result.replies[0] = QueryGetval(ctx, KeyText(TextKey::EthDhcp));
    result.settings.dhcpOn = DhcpOnFromReply(result.replies[0]);
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        result.replies[i + 1] = QueryGetval(ctx, RowKey(kRows[i]));
        result.settings.Row(kRows[i]) = AddressFieldsFromReply(result.replies[i + 1]);
    }
    return result;
}

EthernetWriteResult WriteEthernetSettings(ProtocolContext& ctx, const EthernetSettings& settings) {
    EthernetWriteResult result;
    // Must stay ahead of the port: a refused row then returns with the port untouched and
    // portOpened false.
    if (auto problem = EthernetSettingsProblem(ctx.texts, settings)) {
        result.refused = std::move(problem);
        return result;
    }
    ReleasedPort port(ctx.link);
    if (!port.opened())
        return result;
    result.portOpened = true;

    std::vector<std::pair<std::string_view, std::string>> writes;
    writes.emplace_back(KeyText(TextKey::EthDhcp), settings.dhcpOn ? "ON" : "OFF");
    for (EthernetAddress row : RowsToSend(settings)) {
        std::string value;
        // The dot also follows the last field: "192", "168", "1", "20" become "192.168.1.20.".
        // Fields are trimmed here because AddressValid allows blanks around them.
        for (const std::string& field : settings.Row(row))
            value += std::string(Trim(field)) + ".";
        writes.emplace_back(RowKey(row), std::move(value));
    }
    for (const auto& [key, value] : writes) {
        // A true result means the write failed. Keys written before it stay written on the
        // printer; `sent` tells the caller which ones those are.
        if (SendSetvalLower(ctx, key, value)) {
            result.failure =
                ToolMessage{"_Err_WriteData",
                            ErrorTextWithCode(ctx.texts, "_Err_WriteData", ctx.link.LastResult()), true};
            break;
        }
        result.sent.emplace_back(std::string(key), LowerAscii(value));
    }
    return result;
}

// --- the advanced settings panel -------------------------------------------------------------------

std::vector<AdvancedButton> AdvancedButtonsFor(std::string_view model, bool debugMode) {
    // The order of these tests is the order on the panel, as LayoutAdvancedButtons places each
    // button by its index.
    std::vector<AdvancedButton> shown;
    if (InBuiltinGroup(model, BuiltinGroupId::GroupBtFunctionButton))
        shown.push_back(AdvancedButton::BtFunction);
    if (InBuiltinGroup(model, BuiltinGroupId::GroupFactoryParaButton) || debugMode)
        shown.push_back(AdvancedButton::FactoryPara);
    if (HasEthernetWindow(model))
        shown.push_back(AdvancedButton::Ethernet);
    return shown;
}

bool HasEthernetWindow(std::string_view model) {
    return InBuiltinGroup(model, BuiltinGroupId::GroupEthernetWindow);
}

AdvancedLayout LayoutAdvancedButtons(const std::vector<AdvancedButton>& shown, int buttonWidth,
                                     int buttonHeight, bool debugMode) {
    constexpr int kMargin = 30;
    constexpr int kGrid = 6;
    AdvancedLayout layout;
    const int count = static_cast<int>(shown.size());
    for (int index = 0; index < count; ++index) {
        // With buttons of 100 by 40, button 1 goes to (30, 30), button 2 to (160, 30) and button 3
        // to (30, 100).
        const int k = index + 1;
        // Only this button moves to the grid; the others keep the two-column place of their index.
        // At index 1 with 100 by 40 buttons it lands at (112, 6).
        if (debugMode && shown[static_cast<std::size_t>(index)] == AdvancedButton::FactoryPara) {
            layout.places.push_back(
                {kGrid + (index % 3) * (buttonWidth + kGrid), kGrid + (index / 3) * (buttonHeight + kGrid)});
        } else if (k % 2 == 1) {
            layout.places.push_back({kMargin, kMargin + (buttonHeight + kMargin) * (k / 2)});
        } else {
            layout.places.push_back(
                {2 * kMargin + buttonWidth, kMargin + (buttonHeight + kMargin) * (k / 2 - 1)});
        }
    }
    layout.clientWidth = 3 * kMargin + 2 * buttonWidth;
    // Integer division: three buttons of height 40 give (1 + 2) * 40 + 90 = 210, one gives 170.
    layout.clientHeight = (count / 2 + 2) * buttonHeight + 3 * kMargin;
    return layout;
}

int EthernetPortCheck(PrinterLink& link) {
    PortGuard port(link, SdkKind::Tspl);
    if (!port.opened())
        link.ReportOpenFailure(port.result());
    // Read while the guard still holds the port, so this is the result of opening it, not of
    // closing it.
    return port.result();
}

} // namespace vorn
