// Firmware packages and BIN images: the sections of a package that checks add up to the file.
#include "transfer/firmware_file.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    const std::span<const std::uint8_t> bytes(data, size);
    const FirmwareCheck package = CheckFirmwarePackage(bytes);
    if (package.ok()) {
        std::size_t at = 0;
        for (const auto& s : package.sections) {
            if (s.offset != at || s.End() > size)
                std::abort();
            at = s.End();
        }
        if (at != size)
            std::abort();
    }
    (void)CheckBinImage(bytes);
    (void)KbCount(size);
    if (package.ok())
        (void)PackageTotalSteps(package.sections);
    return 0;
}
