// The printer list file: each line parsed, formatted back and validated, and the whole file loaded
// through the list store as the main window does.
#include "printers/printer_list.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorn::fuzz::FuzzInput in(data, size);
    const std::string text = vorn::fuzz::FuzzInput::Text(in.Rest());
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t lf = text.find('\n', start);
        const std::string_view line =
            std::string_view(text).substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        const vorn::PrinterEntry entry = vorn::ParsePrinterLine(line);
        // An entry that validates survives a save and a load unchanged.
        if (!vorn::ValidatePrinterEntry(entry) &&
            vorn::ParsePrinterLine(vorn::FormatPrinterLine(entry)) != entry)
            std::abort();
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }
    const std::string path = vorn::fuzz::ScratchDir() + "PrinterList.txt";
    vorn::fuzz::WriteScratchFile(path, {data, size});
    vorn::PrinterListFile file(path);
    vorn::ListReadStatus status{};
    const auto entries = file.Load("Brisk", &status);
    if (status == vorn::ListReadStatus::Unreadable && !entries.empty())
        std::abort();
    return 0;
}
