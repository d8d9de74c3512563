// The parameter block and the replies a parameter window reads: the block checks, the block read, and
// a window of any class reading what the printer sends (block windows: with a right marker and sum
// when asked, so the layouts decode arbitrary contents).
#include "protocol/param_block.h"

#include "param_env.h"
#include "protocol/param_block_transport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.Byte();
    const std::uint8_t mode = in.Byte();

    ParamBlock block{};
    const auto first = in.Take(kParamBlockSize);
    std::copy(first.begin(), first.end(), block.begin());
    if (mode & 1) {
        block[0] = kParamBlockMarker;
        StoreParamBlockSum(block);
        if (CheckParamBlock(block) != ParamBlockCheck::Ok)
            std::abort();
    }
    (void)CheckParamBlock(block);

    fuzz::FakePrinter p;
    p.sdks.tspl.reads.push_back(FakeRead{{block.begin(), block.end()}, SdkOk});
    p.QueueReplies(in);
    if (mode & 2) {
        ParamBlock read{};
        const auto result = ReadParamBlock(p.ctx, read);
        if (result.ok() && CheckParamBlock(read) != ParamBlockCheck::Ok)
            std::abort(); // a block is handed out only when it checks
    } else {
        auto window = fuzz::MakeWindow(p, choice);
        if (window) {
            (void)window->Read();
            // What was read must also be writable back without a fault.
            p.sdks.tspl.reads.clear();
            for (const auto& setting : window->Model().settings)
                (void)window->EditRefusal(setting.control, "1");
        }
    }
    return 0;
}
