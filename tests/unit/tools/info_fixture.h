#pragma once
// Readout rules shared by the information tests over the scripted SDK and over the simulator.

#include "tools/printer_information.h"

namespace vorn {

/// A key-value printer: production date from the serial number by getval, mileage in inches,
/// version by getval.
inline PrinterInformationRules KeyValueInformationRules() {
    PrinterInformationRules rules;
    rules.showProduceDate = true;
    rules.produceDate.serialByGetval = true;
    rules.printLength = PrintLengthRule::MileageInches;
    rules.firmwareVersion = FirmwareVersionRule::GetvalVersion;
    return rules;
}

} // namespace vorn
