// Port strings as stored in the printer list and given to vornctl --port.
#include "device/port_string.h"

#include "device/connection.h"
#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto parsed = vorn::ParsePortString(text)) {
        if (parsed->kind == vorn::PortSpec::Kind::Net && parsed->host.empty())
            std::abort(); // a network port always names its host
        const bool device =
            parsed->kind == vorn::PortSpec::Kind::Serial || parsed->kind == vorn::PortSpec::Kind::Parallel;
        // A port string from a list file must never open something outside /dev/.
        const std::string& path = parsed->path;
        const bool up = path.find("/../") != std::string::npos ||
                        (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0);
        if (device && (path.rfind("/dev/", 0) != 0 || up))
            std::abort();
        if (parsed->kind == vorn::PortSpec::Kind::Serial && parsed->baud <= 0)
            std::abort();
    }
    (void)vorn::TDevNewPrt::ParsePortType(text);
    return 0;
}
