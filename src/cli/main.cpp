// vornctl: every tool of Vorn Utility for scripts and service work, without a window.

#include "cli/arguments.h"
#include "cli/cli_prompter.h"
#include "cli/cli_result.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "device/port_string.h"
#include "platform/log_sink.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorn::cli::Command;
using vorn::cli::CommandArguments;
using vorn::cli::Failure;
using vorn::cli::GlobalOptions;

constexpr const char* kFooter = R"(Exit codes:
  0  done
  1  the port or the printer failed, or a question was refused (the message is on stderr;
     with --json stdout holds {"error":{"key":...,"text":...,"code":N}})
  2  bad usage: unknown command, bad number, malformed port string, unreadable file

Examples:
  vornctl printers --json
  vornctl --printer 2 status
  vornctl --port NET,192.168.0.33 --model Kemp-310 getval ppl
  vornctl --port /dev/ttyUSB0,BAUDRATE_115200 setkey 0xCB --byte 5
  vornctl params read --out block.bin && vornctl params write block.bin
  vornctl factory-reset --yes

Run "vornctl COMMAND --help" for the options of a command.)";

struct Subcommand {
    CLI::App* app;
    Command command;
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& options) {
    app.add_option("--files-dir", options.filesDir,
                   "Folder holding Option.ini, the catalogue and language files and PrinterList.txt "
                   "(default: the program's own files folder)")
        ->type_name("DIR");
    auto* printer =
        app.add_option("--printer", options.printer, "Use entry N (from 1) of the printer list (default 1)")
            ->type_name("N");
    auto* port = app.add_option("--port", options.port,
                                "Use this port instead of a list entry: USB | NET,<IPv4>[:<tcp port>] | "
                                "<serial device or COMn>,BAUDRATE_<rate> | LPTn or a parallel device path")
                     ->type_name("PORT");
    printer->excludes(port);
    app.add_option("--model", options.model,
                   "The listed model name used with --port (default: the first catalogue model)")
        ->type_name("NAME")
        ->needs(port);
    app.add_option("--lang", options.lang,
                   "Language of the texts, an LCID such as 1033 or 2052 (default: as the "
                   "program decides at start-up)")
        ->type_name("LCID");
    app.add_flag("--json", options.json, "Write one JSON object on stdout");
    app.add_flag("--yes", options.yes,
                 "Answer OK to confirmation questions (without it they are refused: exit 1)");
}

CLI::App* Sub(CLI::App& parent, std::vector<Subcommand>& all, const char* name, const char* help,
              Command command) {
    CLI::App* sub = parent.add_subcommand(name, help);
    all.push_back({sub, command});
    return sub;
}

void AddKeyExchangeOptions(CLI::App& sub, CommandArguments& args) {
    sub.add_option("NUMBER", args.number, "Key number, decimal or 0x-hexadecimal (0..0xFFFF)")->required();
    sub.add_option("--access", args.access, "Access byte (default 1; 0 is factory access)")->type_name("B");
}

std::vector<Subcommand> AddCommands(CLI::App& app, CommandArguments& args) {
    std::vector<Subcommand> all;
    Sub(app, all, "printers",
        "List the printer list: {\"printers\":[{model,port_kind,port,notes,variant}...]}", Command::Printers);
    Sub(app, all, "ports",
        "List serial and parallel ports and USB devices: {\"serial\",\"parallel\",\"usb\"}", Command::Ports);
    Sub(app, all, "protocol",
        "Ask the printer's command language as the main window does: {\"number\",\"name\"}",
        Command::Protocol);
    Sub(app, all, "info",
        "Production date, printed length and firmware version as the information window shows them "
        "(null for a row the window hides)",
        Command::Info);
    Sub(app, all, "status", "The printer's status conditions: {\"conditions\":[{\"key\",\"text\"}...]}",
        Command::Status);

    CLI::App* getval =
        Sub(app, all, "getval", "Read a key of the control protocol: {\"reply\":...}", Command::Getval);
    getval->add_option("KEY", args.key, "The key, without quotes (ppl, serial_no, ...)")->required();
    getval->add_option("--wait", args.wait, "Milliseconds to wait before the reply is read (default 100)")
        ->type_name("MS");
    getval->add_flag("--to-end", args.toEnd, "Read until the printer stops sending (longer replies)");

    CLI::App* setval =
        Sub(app, all, "setval", "Set a key of the control protocol: {\"ok\":true}", Command::Setval);
    setval->add_option("KEY", args.key, "The key, without quotes")->required();
    setval->add_option("VALUE", args.value, "The value, without quotes")->required();
    setval->add_flag("--lower", args.lower, "Send the value in lower case");

    CLI::App* doCommand =
        Sub(app, all, "do", "Run a do command of the control protocol: {\"ok\":true}", Command::Do);
    doCommand->add_option("KEY", args.key, "The command key, without quotes (calibrate_sensor, ...)")
        ->required();
    doCommand->add_option("VALUE", args.value, "A value, without quotes")->each([&args](const std::string&) {
        args.hasValue = true;
    });
    doCommand->add_option("--arg", args.arg, "An argument key between KEY and VALUE, without quotes")
        ->type_name("ARG");

    CLI::App* getkey =
        Sub(app, all, "getkey", "Read a numbered key: {\"reply_hex\":\"01 02 \"}", Command::Getkey);
    AddKeyExchangeOptions(*getkey, args);
    getkey->add_option("LENGTH", args.length, "Number of value bytes (1..255)")->required();

    CLI::App* setkey = Sub(app, all, "setkey", "Set a numbered key: {\"ok\":true}", Command::Setkey);
    AddKeyExchangeOptions(*setkey, args);
    setkey->add_option("--byte", args.byteValue, "A one-byte value")->type_name("V");
    setkey->add_option("--word", args.wordValue, "A two-byte value (sent low byte first)")->type_name("V");
    setkey->add_option("--text", args.text, "A text value (with --length)")->type_name("T");
    setkey->add_option("--length", args.length, "Bytes the text is cut or zero-padded to (1..255)")
        ->type_name("N");
    setkey->add_flag("--lower", args.lower, "Send the text in lower case");

    CLI::App* send =
        Sub(app, all, "send", "Send bytes and read the answer: {\"received_hex\":...}", Command::Send);
    send->add_option("--hex", args.hex, "Bytes as hexadecimal command text (\"1B 40 0D 0A\")")
        ->type_name("TEXT");
    send->add_option("--text", args.sendText, "Text, sent in the ANSI code page of the language")
        ->type_name("TEXT");
    send->add_option("--file", args.file, "A file sent as it is (at most 1 MiB)")->type_name("PATH");
    send->add_option("--read", args.read, "Read up to N bytes of answer (1..256)")->type_name("N");
    send->add_option("--wait", args.wait, "Milliseconds to wait before reading (default 1000)")
        ->type_name("MS");

    CLI::App* params = app.add_subcommand("params", "Read or write the 256-byte parameter block");
    params->require_subcommand(1);
    CLI::App* read =
        Sub(*params, all, "read", "Read the block: {\"block_hex\":\"78 ...\"}", Command::ParamsRead);
    read->add_option("--out", args.out, "Also store the 256 bytes in FILE")->type_name("FILE");
    CLI::App* write = Sub(*params, all, "write",
                          "Write a block from FILE (256 bytes, or the hexadecimal text params read prints); "
                          "the sum is recomputed",
                          Command::ParamsWrite);
    write->add_option("FILE", args.blockFile, "The block file")->required();

    Sub(app, all, "config-page", "Print the configuration page (as the main window's button)",
        Command::ConfigPage);
    Sub(app, all, "learn", "Run label learning (as the main window's button)", Command::Learn);
    Sub(app, all, "front-learn", "Run front sensor learning; may ask a question (--yes)",
        Command::FrontLearn);
    Sub(app, all, "head-test", "Print the print-head test", Command::HeadTest);
    Sub(app, all, "factory-reset", "Restore the factory settings; asks first (--yes)", Command::FactoryReset);
    return all;
}

/// Checks of the options that need no files: a malformed port or number is bad usage.
std::optional<Failure> CheckGlobalOptions(const GlobalOptions& options) {
    using vorn::cli::UsageFailure;
    if (!options.port.empty() && !vorn::ParsePortString(options.port))
        return UsageFailure(
            "--port \"" + options.port +
            "\" is not a port string (USB, NET,<IPv4>[:<port>], <serial>,BAUDRATE_<rate>, LPTn)");
    if (!options.printer.empty() && vorn::cli::ParseNumber(options.printer, 0xFFFF).value_or(0) == 0)
        return UsageFailure("--printer \"" + options.printer + "\" is not an entry number (1, 2, ...)");
    if (!options.lang.empty() &&
        (options.lang.size() > 5 || options.lang.find_first_not_of("0123456789") != std::string::npos))
        return UsageFailure("--lang \"" + options.lang + "\" is not a language id (1033, 2052, 1028, ...)");
    return std::nullopt;
}

bool JsonAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--json") == 0)
            return true;
    return false;
}

int Usage(const Failure& failure, bool json) {
    vorn::cli::CommandResult result;
    result.failure = failure;
    return vorn::cli::EmitResult(result, json);
}

} // namespace

int main(int argc, char** argv) {
    // A printer or a pipe that goes away is an error result, never a signal that kills the run.
    std::signal(SIGPIPE, SIG_IGN);
    // Diagnostics go to stderr, so stdout carries only the result.
    vorn::setLogSink([](vorn::LogLevel level, std::string_view subsystem, std::string_view message) {
        if (level == vorn::LogLevel::Warning || level == vorn::LogLevel::Error)
            std::cerr << "vornctl: [" << subsystem << "] " << message << '\n';
    });

    GlobalOptions options;
    CommandArguments args;
    CLI::App app{"vornctl: the tools of Vorn Utility for scripts and service work"};
    app.set_version_flag("--version", std::string("vornctl ") + VORN_VERSION);
    // Global options may stand before or after the command: a command passes the options it does not
    // know on to the program.
    app.fallthrough();
    // At most one command; a word that names none is reported as not expected rather than as a
    // missing command, and a run without any command is caught below.
    app.require_subcommand(0, 1);
    AddGlobalOptions(app, options);
    const std::vector<Subcommand> commands = AddCommands(app, args);
    app.footer(kFooter);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e);
        std::string message = e.what();
        if (message.empty())
            message = "bad usage";
        const int code = Usage(vorn::cli::UsageFailure(message), JsonAsked(argc, argv));
        std::cerr << "Run \"vornctl --help\" for the commands and options.\n";
        return code;
    }

    if (auto failure = CheckGlobalOptions(options))
        return Usage(*failure, options.json);

    std::optional<Command> command;
    for (const auto& sub : commands)
        if (sub.app->parsed())
            command = sub.command;
    if (!command)
        return Usage(vorn::cli::UsageFailure("no command given"), options.json);

    vorn::cli::CliPrompter prompter;
    vorn::cli::CliSession session(options, prompter);
    return vorn::cli::EmitResult(vorn::cli::RunCommand(session, *command, args), options.json);
}
