// Storage and font listings of each command language, and the storage manager's own listing.
#include "fuzz_input.h"
#include "transfer/storage_language.h"
#include "transfer/storage_manager.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.Byte();
    DplControlCodes codes;
    codes.soh = in.Byte();
    codes.stx = in.Byte();
    codes.cr = in.Byte();
    const std::string reply = in.RestText();
    const auto kind = static_cast<ListingKind>(choice % 3);
    std::vector<std::string> names;
    switch ((choice >> 2) % 4) {
    case 0:
        names = ParseTsplListing(reply, kind);
        break;
    case 1:
        names = ParseZplListing(reply, kind);
        break;
    case 2:
        names = ParseDplListing(reply, kind, codes);
        break;
    default:
        (void)ParseStorageListing(reply);
        break;
    }
    std::size_t total = 0;
    for (const auto& n : names)
        total += n.size();
    // Names are pieces of the reply (plus a short extension each).
    if (total > reply.size() + 8 * names.size())
        std::abort();
    return 0;
}
