// vornctl getval, setval, do, getkey, setkey: single exchanges of the control protocol (send lives
// with the command console, commands_console.cpp).

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "protocol/frames.h"
#include "protocol/hex_text.h"
#include "protocol/key_exchange.h"
#include "protocol/text_exchange.h"
#include "tools/user_text.h"

#include <algorithm>
#include <variant>

namespace vorn::cli {
namespace {

// Option values as the parser stores them, shared by the commands registered below. Numbers stay
// as typed text until a command parses them, so that a failure can quote exactly what the user
// entered. An empty string stands for an option that was not given; VALUE alone has a separate
// flag, because an empty VALUE is legal.
struct ExchangeArguments {
    std::string key;       ///< getval, setval, do: the key without quotes
    std::string value;     ///< setval, do
    bool hasValue = false; ///< do: a VALUE was given (it may be empty)
    std::string arg;       ///< do --arg
    std::string wait;      ///< getval, send: milliseconds as typed
    bool toEnd = false;    ///< getval --to-end
    bool lower = false;    ///< setval, setkey --text
    std::string number;    ///< getkey, setkey
    std::string length;    ///< getkey LENGTH, setkey --length
    std::string access;    ///< getkey, setkey
    // For setkey, exactly one of these three may be non-empty; Setkey counts them before it parses
    // any.
    std::string byteValue, wordValue, text;
    std::string hex, sendText, file, read;
    std::string probeKey;  ///< probe KEY
    std::string valueFile; ///< setval, do: VALUE from a file or stdin; setkey: the --text
};

/// A text that the code page of the protocol cannot hold would reach the printer with "?" in place
/// of what the user typed: refused before anything is sent.
std::optional<Failure> CodePageFailure(CliSession& session, std::string_view what, std::string_view text) {
    // Encodes the text only to learn whether it fits; the encoded bytes are dropped, and callers
    // go on passing the original text to the send functions.
    const int codePage = session.Context().codePage;
    const PrinterText encoded = EncodeForPrinter(text, codePage);
    if (encoded.ok)
        return std::nullopt;
    return UsageFailure(std::string(what) + ": " + EncodeFailureText(session.Texts(), codePage, encoded));
}

// Checks every argument before PrepareConsole, so a typing mistake ends as a usage failure with no
// port opened. Probe calls this too and relies on a missing reply coming back as a failure.
CommandResult Getval(CliSession& session, std::size_t mark, const ExchangeArguments& args) {
    if (auto problem = FrameTextProblem("KEY", args.key))
        return CommandResult::Failed(UsageFailure(*problem));
    if (auto failure = CodePageFailure(session, "KEY", args.key))
        return CommandResult::Failed(*failure);
    // The second argument is the default when --wait is absent, the third the largest value
    // accepted.
    const auto wait = OptionalNumber(args.wait, kTextReplyWaitMs, kMaxWaitMs);
    if (!wait)
        return CommandResult::Failed(BadNumber("--wait", args.wait, kMaxWaitMs));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    // Declared after ctx and therefore destroyed before it, on every return path below. The open
    // result has to be checked before the query, since the constructor can only record a failure.
    PortGuard port(ctx.link);
    if (!port.opened()) {
        ctx.link.ReportOpenFailure(port.result());
        return CommandResult::Failed(CodeFailure(session.Texts(), "_Err_OpenPort", port.result()));
    }
    const int waitMs = static_cast<int>(*wait);
    // Quotes are added here, at the last moment; the checks above and their messages work on the
    // key as typed.
    const std::string reply = args.toEnd ? QueryGetvalToEnd(ctx, Quoted(args.key), waitMs)
                                         : QueryGetval(ctx, Quoted(args.key), waitMs);
    // An empty string is the only sign of a missing reply, so a printer that answers with nothing
    // is reported the same way.
    if (reply.empty())
        return CommandResult::Failed(MissingReply(session));
    CommandResult result;
    result.json["reply"] = reply;
    result.lines.push_back(reply);
    return result;
}

CommandResult Setval(CliSession& session, std::size_t mark, const ExchangeArguments& args) {
    // Tests the flag and not the string: an empty VALUE passes here, while a VALUE left out is
    // refused. BindValueFile sets the flag when the value came from a file.
    if (!args.hasValue)
        return CommandResult::Failed(UsageFailure("setval needs a VALUE or --value-file"));
    if (auto problem = FrameTextProblem("KEY", args.key))
        return CommandResult::Failed(UsageFailure(*problem));
    // VALUE is checked with the extra true argument, here and in Do; KEY and --arg are checked
    // without it.
    if (auto problem = FrameTextProblem("VALUE", args.value, true))
        return CommandResult::Failed(UsageFailure(*problem));
    // std::pair deduces const char* for the labels, which gives both elements one type although
    // the literals differ in length. The texts are held by pointer, so nothing is copied. KEY
    // comes first and is the one reported when both fail.
    for (const auto& [what, text] : {std::pair{"KEY", &args.key}, std::pair{"VALUE", &args.value}})
        if (auto failure = CodePageFailure(session, what, *text))
            return CommandResult::Failed(*failure);
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    PortGuard port(ctx.link);
    if (!port.opened()) {
        ctx.link.ReportOpenFailure(port.result());
        return CommandResult::Failed(CodeFailure(session.Texts(), "_Err_OpenPort", port.result()));
    }
    // The send functions return true on failure, the reverse of the usual sense. The key is passed
    // in quotes, the value without them.
    const bool failed = args.lower ? SendSetvalLower(ctx, Quoted(args.key), args.value)
                                   : SendSetval(ctx, Quoted(args.key), args.value);
    if (failed)
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_ParaSet_OK");
}

// Picks one of three frames: KEY alone, KEY with VALUE, or KEY with --arg and VALUE. No PortGuard
// is used, because the send functions called here open the port themselves.
CommandResult Do(CliSession& session, std::size_t mark, const ExchangeArguments& args) {
    const bool hasValue = args.hasValue;
    if (auto problem = FrameTextProblem("KEY", args.key))
        return CommandResult::Failed(UsageFailure(*problem));
    if (hasValue) {
        if (auto problem = FrameTextProblem("VALUE", args.value, true))
            return CommandResult::Failed(UsageFailure(*problem));
    }
    // An empty --arg counts as not given, so it neither demands a VALUE nor selects the frame with
    // an argument.
    if (!args.arg.empty()) {
        if (!hasValue)
            return CommandResult::Failed(UsageFailure("--arg needs a VALUE after the KEY"));
        if (auto problem = FrameTextProblem("--arg", args.arg))
            return CommandResult::Failed(UsageFailure(*problem));
    }
    // A VALUE or --arg that was left out is an empty string here, so all three can go through the
    // same check without a case of their own.
    for (const auto& [what, text] :
         {std::pair{"KEY", &args.key}, std::pair{"VALUE", &args.value}, std::pair{"--arg", &args.arg}})
        if (auto failure = CodePageFailure(session, what, *text))
            return CommandResult::Failed(*failure);
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    const std::string key = Quoted(args.key);
    bool failed = false;
    if (!hasValue) {
        // Opens, writes and releases by itself, as the main window's do buttons.
        failed = SendDoFrame(ctx, key, true);
    } else {
        // These leave the port open for a following exchange; this command has none.
        failed = args.arg.empty() ? SendDoWithValue(ctx, key, args.value)
                                  : SendDoWithArgs(ctx, key, Quoted(args.arg), args.value);
        // Runs before the result is looked at, so the port is closed after a failed send as well.
        ctx.link.ClosePort();
    }
    if (failed)
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_OK");
}

// A parsed key address in the widths the key functions take: 16 bits for the number, 8 for the
// access byte.
struct KeyAddress {
    std::uint16_t number = 0;
    std::uint8_t access = kAccessNormal;
};

// Shared by Getkey and Setkey. It returns either a complete address or the failure for the first
// bad part, NUMBER before --access.
std::variant<KeyAddress, Failure> ParseKeyAddress(const ExchangeArguments& args) {
    KeyAddress address;
    const auto number = ParseNumber(args.number, 0xFFFF);
    if (!number)
        return BadNumber("NUMBER", args.number, 0xFFFF);
    // The limit of 0xFFFF given to ParseNumber makes this cast lossless: 0x0102 is stored as 258,
    // and 65536 never gets this far.
    address.number = static_cast<std::uint16_t>(*number);
    const auto access = OptionalNumber(args.access, kAccessNormal, 0xFF);
    if (!access)
        return BadNumber("--access", args.access, 0xFF);
    address.access = static_cast<std::uint8_t>(*access);
    return address;
}

CommandResult Getkey(CliSession& session, std::size_t mark, const ExchangeArguments& args) {
    const auto address = ParseKeyAddress(args);
    // get_if yields null when the variant holds an address. Once this return is passed, the
    // std::get further down cannot throw.
    if (const auto* failure = std::get_if<Failure>(&address))
        return CommandResult::Failed(*failure);
    const auto length = ParseNumber(args.length, 0xFF);
    // Zero lies within ParseNumber's limit and needs its own test. The order matters: length may
    // be dereferenced only after it is known to hold a number.
    if (!length || *length == 0)
        return CommandResult::Failed(
            UsageFailure("LENGTH \"" + args.length + "\" must be a number from 1 to 255"));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    const KeyAddress& key = std::get<KeyAddress>(address);
    // The buffer size is also the number of bytes asked for, as GetKeyBytes gets no separate
    // length.
    std::vector<std::uint8_t> buffer(*length);
    const int received = GetKeyBytes(ctx, key.access, key.number, buffer);
    // A partial reply is a failure, not a shorter result: with LENGTH 4 and 3 bytes received,
    // nothing is printed.
    if (received != static_cast<int>(buffer.size()))
        return CommandResult::Failed(MissingReply(session));
    CommandResult result;
    result.json["reply_hex"] = BytesToHexWords(buffer);
    result.lines.push_back(BytesToHexWords(buffer));
    return result;
}

CommandResult Setkey(CliSession& session, std::size_t mark, const ExchangeArguments& args) {
    const auto address = ParseKeyAddress(args);
    if (const auto* failure = std::get_if<Failure>(&address))
        return CommandResult::Failed(*failure);
    // Each bool adds 0 or 1, so --byte 5 with --word 6 gives 2 and is refused, as is 0 when none
    // is given. An empty --text counts as absent.
    const int kinds = !args.byteValue.empty() + !args.wordValue.empty() + !args.text.empty();
    if (kinds != 1)
        return CommandResult::Failed(UsageFailure("setkey needs exactly one of --byte, --word and --text"));
    // With exactly one kind present, an empty text means --byte or --word was chosen, and neither
    // takes a length or a case option.
    if (args.text.empty() && (!args.length.empty() || args.lower))
        return CommandResult::Failed(UsageFailure("--length and --lower belong to --text"));
    std::optional<std::uint32_t> value;
    std::optional<std::uint32_t> length;
    // The assignment inside the condition runs only when --byte was given. As one kind at most is
    // present, this test and the next never both write value. A --byte of 256 is over the limit
    // and refused.
    if (!args.byteValue.empty() && !(value = ParseNumber(args.byteValue, 0xFF)))
        return CommandResult::Failed(BadNumber("--byte", args.byteValue, 0xFF));
    if (!args.wordValue.empty() && !(value = ParseNumber(args.wordValue, 0xFFFF)))
        return CommandResult::Failed(BadNumber("--word", args.wordValue, 0xFFFF));
    if (!args.text.empty()) {
        // Parsed for --text only, where it is mandatory; for the other kinds length stays empty
        // and is never read.
        length = ParseNumber(args.length, 0xFF);
        if (!length || *length == 0)
            return CommandResult::Failed(UsageFailure("--text needs --length N with N from 1 to 255"));
        if (auto failure = CodePageFailure(session, "--text", args.text))
            return CommandResult::Failed(*failure);
    }
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    const KeyAddress& key = std::get<KeyAddress>(address);
    PortGuard port(ctx.link);
    if (!port.opened()) {
        ctx.link.ReportOpenFailure(port.result());
        return CommandResult::Failed(CodeFailure(session.Texts(), "_Err_OpenPort", port.result()));
    }
    bool failed = false;
    // Tests the same strings in the same order as the parsing above, so each branch dereferences
    // an optional that was filled there. The casts lose nothing, given the limits of 0xFF and
    // 0xFFFF.
    if (!args.byteValue.empty())
        failed = SetKeyByte(ctx, key.access, key.number, static_cast<std::uint8_t>(*value));
    else if (!args.wordValue.empty())
        failed = SetKeyWord(ctx, key.access, key.number, static_cast<std::uint16_t>(*value));
    else
        failed = SetKeyText(ctx, key.access, key.number, args.text, *length, args.lower);
    if (failed)
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_ParaSet_OK");
}

/// The key a probe asks when none is given: every printer of the control protocol answers its
/// command language.
constexpr const char* kProbeKey = "ppl";

/// One getval that must be answered: exit 0 only when the printer replied.
CommandResult Probe(CliSession& session, std::size_t mark, const ExchangeArguments& args) {
    // Works on a copy because the shared arguments are const here and Getval reads key, whereas
    // probe's own KEY is stored in probeKey.
    ExchangeArguments asked = args;
    asked.key = args.probeKey.empty() ? kProbeKey : args.probeKey;
    asked.toEnd = false;
    // Any failure of Getval, including a bad key or a port that does not open, is kept in the
    // result, so the exit code follows from it. The two fields below are added in both cases, and
    // answered is then false.
    CommandResult result = Getval(session, mark, asked);
    result.json["key"] = asked.key;
    result.json["answered"] = !result.failure;
    return result;
}

using ExchangeFunction = CommandResult (*)(CliSession&, std::size_t, const ExchangeArguments&);

// Captures args by reference on purpose: binding happens at registration, before the options are
// filled, and the command must see the values present when it runs. The object must outlive the
// returned function.
CommandFunction Bind(ExchangeFunction function, const ExchangeArguments& args) {
    return [function, &args](CliSession& session, std::size_t mark) { return function(session, mark, args); };
}

/// As Bind, with the value taken from --value-file when one is named: into VALUE (setval, do) or
/// the --text (setkey), which must then not be given as well.
CommandFunction BindValueFile(ExchangeFunction function, const ExchangeArguments& args, bool text) {
    // The file is read when the command runs, before the bound function makes its own checks, so a
    // value from a file passes the same tests as a typed one.
    return [function, &args, text](CliSession& session, std::size_t mark) {
        if (args.valueFile.empty())
            return function(session, mark, args);
        // The file's content goes into a copy, which leaves the shared arguments unchanged and
        // lives until the bound function returns.
        ExchangeArguments withValue = args;
        const bool given = text ? !args.text.empty() : (args.hasValue || !args.value.empty());
        if (given)
            return CommandResult::Failed(
                UsageFailure(std::string(text ? "--text" : "VALUE") + " and --value-file are given both"));
        std::string& target = text ? withValue.text : withValue.value;
        if (auto failure = ReadValueFile(args.valueFile, target))
            return CommandResult::Failed(*failure);
        // Without this test Setkey would count an empty text as no kind at all and complain about
        // missing options. For setval and do, an empty file is a valid empty VALUE.
        if (text && target.empty())
            return CommandResult::Failed(UsageFailure("--value-file: the text is empty"));
        // Marks the value as given even when the file was empty. Setkey does not read this flag.
        withValue.hasValue = true;
        return function(session, mark, withValue);
    };
}

// The what argument only changes the help text; whether the content becomes VALUE or the --text is
// decided by the flag passed to BindValueFile.
OptionSpec ValueFileOption(ExchangeArguments& args, const char* what) {
    return Option("--value-file",
                  std::string("Read ") + what +
                      " from FILE (\"-\": standard input), so a password is never among the arguments",
                  &args.valueFile, "FILE");
}

// NUMBER heads the list, so the LENGTH that getkey appends comes after it.
std::vector<OptionSpec> KeyAddressOptions(ExchangeArguments& args) {
    return {Positional("NUMBER", "Key number, decimal or 0x-hexadecimal (0..0xFFFF)", &args.number, true),
            Option("--access", "Access byte (default 1; 0 is factory access)", &args.access, "B")};
}

} // namespace

void RegisterExchangeCommands(CommandRegistry& registry) {
    // One object serves every command below, and both the option specs and the bound functions
    // keep pointers or references to it.
    ExchangeArguments& args = registry.Arguments<ExchangeArguments>();

    registry.Add(
        {{"getval"},
         "Read a key of the control protocol: {\"reply\":...}",
         {Positional("KEY", "The key, without quotes (ppl, serial_no, ...)", &args.key, true),
          Option("--wait", "Milliseconds to wait before the reply is read (default 100)", &args.wait, "MS"),
          Flag("--to-end", "Read until the printer stops sending (longer replies)", &args.toEnd)},
         Bind(Getval, args)});
    // KEY is optional and goes to probeKey, where an empty string selects the default key.
    registry.Add(
        {{"probe"},
         "Prove that the printer answers: one getval KEY (default ppl) that must be answered: "
         "{\"answered\":true,\"key\",\"reply\"}; exit 1 when it does not answer",
         {Positional("KEY", "The key to ask (default ppl)", &args.probeKey, false),
          Option("--wait", "Milliseconds to wait before the reply is read (default 100)", &args.wait, "MS")},
         Bind(Probe, args)});
    // VALUE is not marked as required because --value-file can supply it; Setval itself refuses
    // when neither is given.
    registry.Add(
        {{"setval"},
         "Set a key of the control protocol: {\"ok\":true}",
         {Positional("KEY", "The key, without quotes", &args.key, true),
          Positional("VALUE", "The value, without quotes (or --value-file)", &args.value, false,
                     &args.hasValue),
          Flag("--lower", "Send the value in lower case", &args.lower), ValueFileOption(args, "VALUE")},
         BindValueFile(Setval, args, false)});
    // VALUE is truly optional here, and hasValue decides which frame Do sends.
    registry.Add(
        {{"do"},
         "Run a do command of the control protocol: {\"ok\":true}",
         {Positional("KEY", "The command key, without quotes (calibrate_sensor, ...)", &args.key, true),
          Positional("VALUE", "A value, without quotes", &args.value, false, &args.hasValue),
          Option("--arg", "An argument key between KEY and VALUE, without quotes", &args.arg, "ARG"),
          ValueFileOption(args, "VALUE")},
         BindValueFile(Do, args, false)});

    std::vector<OptionSpec> getkey = KeyAddressOptions(args);
    getkey.push_back(Positional("LENGTH", "Number of value bytes (1..255)", &args.length, true));
    registry.Add({{"getkey"}, "Read a numbered key: {\"reply_hex\":\"01 02\"}", getkey, Bind(Getkey, args)});

    std::vector<OptionSpec> setkey = KeyAddressOptions(args);
    setkey.insert(setkey.end(),
                  {Option("--byte", "A one-byte value", &args.byteValue, "V"),
                   Option("--word", "A two-byte value (sent low byte first)", &args.wordValue, "V"),
                   Option("--text", "A text value (with --length)", &args.text, "T"),
                   Option("--length", "Bytes the text is cut or zero-padded to (1..255)", &args.length, "N"),
                   Flag("--lower", "Send the text in lower case", &args.lower),
                   ValueFileOption(args, "the --text")});
    // The true sends the content of --value-file to the --text, where setval and do pass false to
    // fill VALUE.
    registry.Add(
        {{"setkey"}, "Set a numbered key: {\"ok\":true}", setkey, BindValueFile(Setkey, args, true)});
}

} // namespace vorn::cli
