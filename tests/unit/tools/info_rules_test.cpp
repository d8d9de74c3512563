// Which rows and which readout each shipped model gets, decided from the shipped catalogue.

#include "catalogue/catalogue.h"
#include "catalogue/feature_switches.h"
#include "tools/printer_information.h"

#include <gtest/gtest.h>
#include <string>

namespace vorn {
namespace {

struct RulesCase {
    std::string listed;
    std::string current;
    bool produceDate;
    bool firmwareRow;
    PrintLengthRule length;
    bool journeyMM;
    FirmwareVersionRule version;
};

TEST(InformationRulesFor, ShippedModels) {
    const TCatalogue catalogue(VORN_SOURCE_DIR "/data/files");
    TCatalogueCopies switches;
    switches.CopyFtnLists(catalogue);
    const RulesCase cases[] = {
        // Plain TSPL printer: journey in units of 3 mm, version bytes.
        {"Ossan-210", "Ossan-210", false, true, PrintLengthRule::Journey, false,
         FirmwareVersionRule::VersionBytes},
        {"Lirn-412", "Lirn-412", false, true, PrintLengthRule::Journey, true,
         FirmwareVersionRule::VersionBytes},
        // Key-value printers: production time kept by the printer, mileage, version texts.
        {"Pesk-M3", "Pesk-M3", true, true, PrintLengthRule::MileageInches, false,
         FirmwareVersionRule::PrinterVersion},
        {"Pesk-M4BT", "Pesk-M4BT", true, true, PrintLengthRule::MileageThousandths, false,
         FirmwareVersionRule::PrinterVersion},
        // The second USB generation resolves to a name listed under "GDS" only.
        {"Pesk-M3", "Pesk-M3N", false, true, PrintLengthRule::MileageInches, false,
         FirmwareVersionRule::GetvalVersion},
        {"Holt-520", "Holt-520", false, true, PrintLengthRule::Journey, false,
         FirmwareVersionRule::PrinterVersion},
        {"Rono-240", "Rono-240", false, false, PrintLengthRule::Journey, false,
         FirmwareVersionRule::VersionBytes},
    };
    for (const RulesCase& c : cases) {
        const PrinterInformationRules rules = InformationRulesFor(catalogue, switches, c.listed, c.current);
        SCOPED_TRACE(c.listed + " / " + c.current);
        EXPECT_EQ(rules.showProduceDate, c.produceDate);
        EXPECT_EQ(rules.showFirmwareVersion, c.firmwareRow);
        EXPECT_EQ(rules.printLength, c.length);
        EXPECT_EQ(rules.journeyMM, c.journeyMM);
        EXPECT_EQ(rules.firmwareVersion, c.version);
    }
}

TEST(InformationRulesFor, SerialSourceAndProductionTime) {
    const TCatalogue catalogue(VORN_SOURCE_DIR "/data/files");
    TCatalogueCopies switches;
    switches.CopyFtnLists(catalogue);
    const auto m3n = InformationRulesFor(catalogue, switches, "Pesk-M3", "Pesk-M3N").produceDate;
    EXPECT_FALSE(m3n.byProduceTime);
    EXPECT_TRUE(m3n.serialByGetval); // "KeyGetProduceDateByGDS" and "GDS"
    const auto ossan = InformationRulesFor(catalogue, switches, "Ossan-210", "Ossan-210").produceDate;
    EXPECT_FALSE(ossan.serialByGetval); // the SDK's serial number call
    const auto m4 = InformationRulesFor(catalogue, switches, "Pesk-M4BT", "Pesk-M4BT").produceDate;
    EXPECT_TRUE(m4.byProduceTime);
    EXPECT_FALSE(m4.rawProduceTime);
    EXPECT_TRUE(InformationRulesFor(catalogue, switches, "Holt-520", "Holt-520").versionLength4);
    // A listed name that is in "GetProduceDateByGDS" but in GroupNoProduceDate keeps the row hidden.
    EXPECT_FALSE(InformationRulesFor(catalogue, switches, "Sorn-100", "Pesk-M3").showProduceDate);
}

} // namespace
} // namespace vorn
