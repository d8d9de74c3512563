#pragma once
// The printer information readout: production date, print-head length and firmware version of the
// current printer. The catalogue decides once which rows a model has and how each is read
// (InformationRulesFor); ReadPrinterInformation then opens the port, reads every shown row and closes
// it. Each row ends as the text the window shows, so the window and `vornctl info` cannot disagree.
// A row that cannot be read shows the "_Err_ReadData" text and the other rows are still read.

#include "protocol/context.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class TCatalogue;
class TCatalogueCopies;

/// How the production date is obtained.
struct ProduceDateRules {
    /// The model is listed under "GetProduceDateByGDS": the printer keeps its production time.
    bool byProduceTime = false;
    /// With byProduceTime: the raw production-time bytes are shown (model of `GroupProduceTimeRaw`).
    bool rawProduceTime = false;
    /// The serial number comes from getval "serial_no" ("FTNNo_GetProduceDate_Type1", "GDS" or
    /// "KeyGetProduceDateByGDS"); otherwise from the SDK's serial number call.
    bool serialByGetval = false;
    /// The serial number carries the date in its first four characters ("Marl_Serial").
    bool marlSerial = false;
};

/// How the print length is read.
enum class PrintLengthRule {
    MileageThousandths, ///< getval "mileage", value / 1000, 3 decimals, "m"
    MileageInches,      ///< getval "mileage", value * 2.54 / 100, 2 decimals, "m"
    Journey,            ///< "ZZZGETJOURNEY", 4 bytes big-endian, " (m)"
};

/// How the firmware version is read.
enum class FirmwareVersionRule {
    PrinterVersion, ///< getval "printer_version" read to the end after 200 ms
    GetvalVersion,  ///< getval "version"
    VersionBytes,   ///< "ZZZGETVERSION", 3 or 4 bytes
};

/// Everything the catalogue decides for one printer, fixed when the window is created.
struct PrinterInformationRules {
    bool showProduceDate = false;
    bool showFirmwareVersion = true;
    ProduceDateRules produceDate;
    PrintLengthRule printLength = PrintLengthRule::Journey;
    /// The journey counter is in millimetres ("JourneyMM"); otherwise in units of 3 mm.
    bool journeyMM = false;
    FirmwareVersionRule firmwareVersion = FirmwareVersionRule::VersionBytes;
    /// The version reply carries a fourth (beta) byte ("VersionLength4").
    bool versionLength4 = false;
};

/// The rules for a printer entry of model `listedModel` that the main window resolved to
/// `currentModel`. Catalogue lists are read now; the switches come from `switches`.
PrinterInformationRules InformationRulesFor(const TCatalogue& catalogue, const TCatalogueCopies& switches,
                                            std::string_view listedModel, std::string_view currentModel);

/// One row of the window: shown or not, and the value text.
struct InformationRow {
    bool visible = false;
    /// The value as shown; "" while not read (port not opened, or a text query with no reply).
    std::string text;
    /// True when `text` is the "_Err_ReadData" text (or the raw production time failed to read).
    bool failed = false;
    // The value behind the text where the printer sent one, for scripts: the firmware version's
    // bytes, the print length in metres (rounded as shown), the production date.
    std::vector<int> versionParts{};
    std::optional<double> metres{};
    std::optional<std::chrono::year_month_day> date{};
};

/// The outcome of one readout.
struct PrinterInformation {
    /// False when the port could not be opened; the open failure has been shown and no row was read.
    bool portOpened = false;
    InformationRow produceDate;
    InformationRow printLength; ///< always visible
    InformationRow firmwareVersion;
};

/// Turns a production date into its shown text. The window passes the system's short date format.
using DateFormatter = std::function<std::string(std::chrono::year_month_day)>;

/// "yyyy-mm-dd": the date text where no locale is at hand (the command line).
std::string IsoDateText(std::chrono::year_month_day date);

/// Called after each row is read, with the readout so far (the rows not read yet are empty). It runs on
/// the thread of the readout; a window passes it on to its GUI thread.
using InformationProgress = std::function<void(const PrinterInformation& soFar)>;

/// Opens CurrentPortString (a failure is reported with its code through the prompter), reads every
/// visible row by its rule, closes the port. `currentYear` completes the year digit of a standard
/// serial number. Never throws for anything a printer sends.
PrinterInformation ReadPrinterInformation(ProtocolContext& ctx, const PrinterInformationRules& rules,
                                          int currentYear, const DateFormatter& formatDate = IsoDateText,
                                          const InformationProgress& progress = {});

/// The production date row's text on an open port: the production time, or the date decoded from
/// the serial number; the "_Err_ReadData" text when the reply is missing, of the wrong length, or
/// not decodable; "" when the raw production time read fails.
std::string GetProduceDate(ProtocolContext& ctx, const ProduceDateRules& rules, int currentYear,
                           const DateFormatter& formatDate = IsoDateText);

/// The production date carried in a serial number: standard layout (the last seven characters: year
/// digit, two week digits) or the "Marl_Serial" layout (first four characters: year + 40, week + 40).
/// The Monday of the week that holds 1 January + (week * 7 - 7) days, Sunday being the last day of a
/// week. nullopt when a character the layout decodes is not a digit (or missing), or the year code of
/// the "Marl_Serial" layout is below 40 (codes 40..49 give 2000..2009).
std::optional<std::chrono::year_month_day> DecodeProduceDate(std::string_view serial, bool marlSerial,
                                                             int currentYear);

/// The print length row's text on an open port.
std::string ReadPrintLength(ProtocolContext& ctx, const PrinterInformationRules& rules);

/// The firmware version row's text on an open port ("" when a text query got no reply).
std::string ReadFirmwareVersion(ProtocolContext& ctx, const PrinterInformationRules& rules);

/// `value` rounded half away from zero to `decimals` places, trailing zeros and a bare point
/// dropped ("25.4", "30", "0.5").
std::string RoundedText(double value, int decimals);

/// The mileage reply in metres, rounded as shown; nullopt when the reply is not a whole decimal number.
std::optional<double> MileageMetres(std::string_view reply, PrintLengthRule rule);
/// The journey reply in metres, rounded as shown; nullopt for a reply that is not 4 bytes.
std::optional<double> JourneyMetres(std::span<const std::uint8_t> reply, bool journeyMM);
/// The mileage reply shown as metres ("25.4m"); nullopt when the reply is not a whole decimal number.
std::optional<std::string> MileageText(std::string_view reply, PrintLengthRule rule);

/// The journey reply (exactly 4 bytes, signed, most significant first) as metres ("30 (m)");
/// nullopt for any other length.
std::optional<std::string> JourneyText(std::span<const std::uint8_t> reply, bool journeyMM);

/// "V a.b.c" for 3 bytes, with ".Beta" d for a fourth byte d other than 0; nullopt for any other
/// length.
std::optional<std::string> VersionBytesText(std::span<const std::uint8_t> reply);

} // namespace vorn
