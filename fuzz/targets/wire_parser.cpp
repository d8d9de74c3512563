// The simulator's wire parser (it faces the network) and its responder: bytes cut into reads at the
// fuzzer's choice, every event answered from a printer state, a stream receiver fed what follows.
#include "sim/wire_parser.h"

#include "fuzz_input.h"
#include "sim/printer_state.h"
#include "sim/simulator.h"
#include "sim/storage_responder.h"
#include "sim/storage_wire.h"

#include <cstdlib>
#include <memory>

// Plays a network session against the simulator: input is cut into pieces, buffered by the parser,
// turned into events and answered from one printer state. While a stream receiver is active it
// takes the buffered bytes instead of the event parser. At the end an open receiver is closed
// before the parser is finished.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn::sim;
    vorn::fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.Byte();
    // Ranges from 1 to 256; a chunk of zero would consume nothing and the loop would never end.
    const std::size_t chunk = 1 + in.Byte();

    static const Profile profile = defaultProfile();
    // A fresh copy per input, so changes from one run don't leak into the next through the static
    // profile.
    PrinterState state = profile.state;
    if (choice & 1)
        state.values["ppl"] = "dpl";
    WireParser parser(300);
    std::unique_ptr<StreamReceiver> receiver;
    std::size_t fed = 0;
    std::uint64_t now = 0;
    auto answer = [&](std::vector<Event> events) {
        for (Event& e : events) {
            // Only with bit 2 set can respond install a receiver; otherwise the receiver branch
            // below never runs.
            if (e.raw.size() > size)
                std::abort(); // an event holds only bytes that arrived
            (void)respond(e, state, profile.state, profile.faults, (choice & 2) ? &receiver : nullptr);
            (void)eventToJsonLine(e);
        }
    };
    while (!in.Empty()) {
        const auto piece = in.Take(chunk);
        fed += piece.size();
        now += (choice & 4) ? 400 : 1;
        parser.setStorageDialect(storageDialectOf(state));
        if (receiver) {
            parser.append(piece, now);
            auto bytes = parser.takeBuffered();
            std::vector<std::uint8_t> reply;
            std::vector<Event> events;
            bool finished = false;
            const std::size_t taken =
                std::min(bytes.size(), receiver->take(bytes, now, state, reply, events, finished));
            // Unused bytes return to the parser: with 10 buffered and 6 taken, 4 wait for the next
            // piece.
            parser.putBack(std::span(bytes).subspan(taken));
            // Dropped before answering, so a receiver installed by these events survives.
            if (finished)
                receiver.reset();
            answer(std::move(events));
            continue;
        }
        parser.append(piece, now);
        for (auto events = parser.next(); !events.empty(); events = parser.next())
            answer(std::move(events));
        answer(parser.idle(now));
    }
    if (receiver) {
        std::vector<Event> events;
        receiver->ended(state, events);
        answer(std::move(events));
    }
    answer(parser.finish());
    (void)fed;
    return 0;
}
