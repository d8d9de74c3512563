// vornctl rfid read / write / params / calibrate: the RFID window's jobs on the encoder of the
// current printer. A job that ends with a success or "sent, printer busy" message exits 0 with
// {"result_key","text"}; one that ends with a failure message exits 1; a refused input exits 2 before
// anything reaches the printer.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "tools/rfid_settings.h"

namespace vorn::cli {
namespace {

// One instance serves the rfid subcommands. Numbers stay text until a handler parses them, so an
// empty string means the option was not given.
struct RfidArguments {
    std::string length;    ///< read, write --read-back: --length
    std::string data;      ///< write DATA
    bool readBack = false; ///< write --read-back
    std::string power;     ///< params --power
    std::string rssi;      ///< params --rssi
};

/// A refused input: exit 2 with the message the window shows for it.
Failure Refused(const ToolMessage& message) {
    // UsageFailure is given only the text, so the key is put on afterwards; without it the failure
    // would not carry the key of the window's message.
    Failure failure = UsageFailure(message.text);
    failure.key = message.key;
    return failure;
}

/// The job's message: a failure for an error box, else {"result_key","text"}.
CommandResult FromMessage(const ToolMessage& message) {
    // The input was accepted here and the job itself failed, hence ExitCode::Failed and not the
    // usage code that Refused gives.
    if (message.error)
        return CommandResult::Failed(
            Failure{ExitCode::Failed, message.key, message.text, std::nullopt, false});
    CommandResult result;
    result.json["result_key"] = message.key;
    result.json["text"] = message.text;
    result.lines.push_back(message.text);
    return result;
}

/// What a job that opened no port or was refused reports; nullopt when it ran.
std::optional<Failure> NotRun(CliSession& session, const RfidOutcome& out) {
    // An opened port settles it: whatever message the job carries is then left to FromMessage. The
    // callers dereference out.message as soon as this returns nullopt, so a job that opened the
    // port has to set a message.
    if (out.portOpened)
        return std::nullopt;
    // Port not opened but a message present means the job turned the input down; no message at all
    // leaves the port as the reason.
    if (out.message)
        return Refused(*out.message);
    return TextFailure(session.Texts(), "_Err_OpenPort");
}

// Looked up anew from the model that is current at the call. The handlers call it only after
// PrepareConsole has succeeded, and a new handler should keep that order.
RfidModelRules CurrentRules(CliSession& session) {
    return RfidRulesFor(session.App().CurrentModel);
}

CommandResult Read(CliSession& session, std::size_t mark, const RfidArguments& args) {
    // The default goes through the same check as a typed length, so the job below gets a length
    // that ParseRfidReadLength accepts. It is handed on as text, not as the parsed number.
    const std::string length = args.length.empty() ? std::string(kRfidDefaultReadLength) : args.length;
    if (!ParseRfidReadLength(length))
        return CommandResult::Failed(Refused(RfidReadLengthRefused(session.Texts())));
    // Comes after the length check, so a bad --length is refused before the printer is prepared.
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);
    ProtocolContext ctx = session.Context();
    const RfidOutcome out = RunRfidRead(ctx, CurrentRules(session), length);
    if (auto failure = NotRun(session, out))
        return CommandResult::Failed(*failure);
    CommandResult result = FromMessage(*out.message);
    // Tested apart from the message: data that came back is added even when FromMessage made a
    // failure of it.
    if (out.readResult) {
        result.json["data"] = *out.readResult;
        // Put in front, so the first line of the text output is the tag's data and the message
        // follows it.
        result.lines.insert(result.lines.begin(), *out.readResult);
    }
    return result;
}

CommandResult Write(CliSession& session, std::size_t mark, const RfidArguments& args) {
    // Typed into the window, lower-case letters become upper-case; anything else cannot be typed.
    const std::string data = FilterRfidWriteData(args.data);
    // Raising the case keeps the length, so a different size means the filter left something out:
    // "ab12" becomes "AB12", 4 against 4, and passes; "ab-12" loses its dash, 4 against 5, and is
    // refused whole instead of being written shortened. Empty DATA needs its own test, since 0
    // equals 0.
    if (args.data.empty() || data.size() != args.data.size())
        return CommandResult::Failed(UsageFailure("DATA \"" + args.data + "\" must be 1 to " +
                                                  std::to_string(kRfidMaxWriteLength) +
                                                  " letters and digits (hexadecimal for the tag)"));
    // Refused instead of ignored, as a plain write has no use for a length.
    if (!args.length.empty() && !args.readBack)
        return CommandResult::Failed(UsageFailure("--length belongs to --read-back"));
    const std::string length = args.length.empty() ? std::string(kRfidDefaultReadLength) : args.length;
    if (args.readBack && !ParseRfidReadLength(length))
        return CommandResult::Failed(Refused(RfidReadLengthRefused(session.Texts())));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    // The filtered upper-case data is sent, not args.data. Only the read-back job takes the
    // length.
    const RfidOutcome out = args.readBack ? RunRfidWriteAndRead(ctx, CurrentRules(session), data, length)
                                          : RunRfidWrite(ctx, CurrentRules(session), data);
    if (auto failure = NotRun(session, out))
        return CommandResult::Failed(*failure);
    CommandResult result = FromMessage(*out.message);
    // The data goes into the JSON only; the text output keeps just the message, unlike Read.
    if (args.readBack && out.readResult)
        result.json["data"] = *out.readResult;
    return result;
}

// Two commands in one: without options it reads the levels, with one or both it writes those
// given. Both values are checked before the printer is prepared, so a bad --rssi cannot stop the
// run after the power has already been written.
CommandResult Params(CliSession& session, std::size_t mark, const RfidArguments& args) {
    if (!args.power.empty() && !ParseRfidLevel(args.power, kRfidMaxPower))
        return CommandResult::Failed(Refused(RfidLevelRefused(session.Texts(), RfidLevel::Power)));
    if (!args.rssi.empty() && !ParseRfidLevel(args.rssi, kRfidMaxRssi))
        return CommandResult::Failed(Refused(RfidLevelRefused(session.Texts(), RfidLevel::Rssi)));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);
    ProtocolContext ctx = session.Context();

    if (args.power.empty() && args.rssi.empty()) {
        const RfidModelRules rules = CurrentRules(session);
        const RfidParams params = ReadRfidParams(ctx, rules);
        if (!params.portOpened)
            return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
        CommandResult result;
        result.json["power"] = params.power;
        result.json["rssi"] = params.rssi;
        // No version at all becomes JSON null and is no failure. A version that is present but
        // empty counts below as an answer that did not come.
        result.json["version"] = params.version ? nlohmann::json(*params.version) : nlohmann::json(nullptr);
        result.lines.push_back("power " + params.power);
        result.lines.push_back("rssi " + params.rssi);
        if (params.version)
            result.lines.push_back("version " + *params.version);
        // A level the printer did not answer is a printer that failed, whatever else it answered.
        if (params.power.empty() || params.rssi.empty() || (params.version && params.version->empty()))
            result.failure = TextFailure(session.Texts(), "_Err_ReadData");
        // The failure is set on the filled result, so the levels that did arrive are still
        // reported beside it.
        return result;
    }

    // The window's two write buttons, power first.
    CommandResult result;
    // The tuples hold pointers to the argument strings, so nothing is copied, and both must have
    // the same type for the braced list to compile. The member name is the JSON key of that
    // level's result.
    for (const auto& [level, value, member] : {std::tuple{RfidLevel::Power, &args.power, "power"},
                                               std::tuple{RfidLevel::Rssi, &args.rssi, "rssi"}}) {
        if (value->empty())
            continue;
        const RfidOutcome out = WriteRfidLevel(ctx, level, *value);
        // Leaves at once, with the results collected so far dropped. When this happens at the
        // RSSI, a power written in the turn before is not taken back.
        if (auto failure = NotRun(session, out))
            return CommandResult::Failed(*failure);
        CommandResult one = FromMessage(*out.message);
        if (one.failure)
            return one;
        result.json[member] = one.json;
        // Overwritten in each turn: with both options the top-level result_key and text are those
        // of the RSSI, while "power" and "rssi" each keep their own.
        result.json["result_key"] = one.json["result_key"];
        result.json["text"] = one.json["text"];
        result.lines.push_back(std::string(member) + ": " + out.message->text);
    }
    return result;
}

CommandResult Calibrate(CliSession& session, std::size_t mark) {
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);
    ProtocolContext ctx = session.Context();
    const RfidOutcome out = RunRfidCalibrate(ctx);
    if (auto failure = NotRun(session, out))
        return CommandResult::Failed(*failure);
    return FromMessage(*out.message);
}

using RfidFunction = CommandResult (*)(CliSession&, std::size_t, const RfidArguments&);

// The function pointer is copied, but args is held by reference: the handler sees the values
// present when it runs, not those at registration. The arguments object therefore has to outlive
// the returned function.
CommandFunction Bind(RfidFunction function, const RfidArguments& args) {
    return [function, &args](CliSession& session, std::size_t mark) { return function(session, mark, args); };
}

} // namespace

void RegisterRfidCommands(CommandRegistry& registry) {
    RfidArguments& args = registry.Arguments<RfidArguments>();
    registry.AddGroup({"rfid", "The RFID encoder: read and write a tag, its levels, calibration"});
    registry.Add({{"rfid", "read"},
                  "Read the tag of the next label: {\"data\",\"result_key\",\"text\"}",
                  {Option("--length", "Bytes to read, 1..12 (default 12)", &args.length, "N")},
                  Bind(Read, args)});
    registry.Add(
        {{"rfid", "write"},
         "Write DATA to the tag of the next label: {\"result_key\",\"text\"} (result_key Lang00010005 "
         "written, Lang00010006 sent while the printer is still at it)",
         {Positional("DATA", "1..24 letters and digits, hexadecimal for the tag (lower case is raised)",
                     &args.data, true),
          Flag("--read-back", "Write and read back on the same label, and compare", &args.readBack),
          Option("--length", "With --read-back: bytes to read back, 1..12 (default 12)", &args.length, "N")},
         Bind(Write, args)});
    registry.Add({{"rfid", "params"},
                  "Read the transmit power, RSSI threshold and version: {\"power\",\"rssi\",\"version\"}; "
                  "with --power or --rssi set them instead",
                  {Option("--power", "Set the transmit power, 0..150", &args.power, "N"),
                   Option("--rssi", "Set the RSSI threshold, 0..255", &args.rssi, "N")},
                  Bind(Params, args)});
    // Calibrate takes no arguments and so does not fit RfidFunction; a lambda replaces Bind here.
    registry.Add({{"rfid", "calibrate"},
                  "Start the encoder's calibration: {\"result_key\",\"text\"}",
                  {},
                  [](CliSession& session, std::size_t mark) { return Calibrate(session, mark); }});
}

} // namespace vorn::cli
