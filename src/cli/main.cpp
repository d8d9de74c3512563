// vornctl: every tool of Vorn Utility for scripts and service work, without a window.

#include "cli/arguments.h"
#include "cli/cli_prompter.h"
#include "cli/cli_result.h"
#include "cli/cli_session.h"
#include "cli/command_registry.h"
#include "cli/completion_script.h"
#include "cli/manual_page.h"
#include "cli/program_help.h"
#include "device/port_string.h"
#include "platform/clock.h"
#include "platform/log_sink.h"
#include "protocol/traffic_mask.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vorn::cli::Failure;
using vorn::cli::GlobalOptions;

/// The global options as a help section, for the help of each command: they may stand after the
/// command too, and "vornctl COMMAND --help" should not hide them.
std::string GlobalOptionsHelp(const CLI::App& app) {
    std::string text = "Global options (before or after the command):\n";
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        if (name.rfind("--", 0) != 0 || name == "--help" || name == "--version")
            continue;
        std::string left = "  " + name;
        if (!option->get_type_name().empty())
            left += " " + option->get_type_name();
        if (left.size() < 22)
            left.resize(22, ' ');
        else
            left += "  ";
        text += left + option->get_description() + "\n";
    }
    return text;
}

/// A parsed command of the registry and the parser's node for it.
struct ParsedCommand {
    CLI::App* app;
    const vorn::cli::CommandSpec* declared;
};

void AddOption(CLI::App& sub, const vorn::cli::OptionSpec& option) {
    CLI::Option* added = nullptr;
    if (auto* const* text = std::get_if<std::string*>(&option.target)) {
        added = sub.add_option(option.name, **text, option.help);
    } else if (auto* const* flag = std::get_if<bool*>(&option.target)) {
        added = sub.add_flag(option.name, **flag, option.help);
    } else {
        added = sub.add_option(option.name, *std::get<std::vector<std::string>*>(option.target), option.help);
    }
    if (!option.typeName.empty())
        added->type_name(option.typeName);
    if (option.required)
        added->required();
    if (option.given != nullptr) {
        bool* given = option.given;
        added->each([given](const std::string&) { *given = true; });
    }
}

/// The global options from their declarations; the pairs that cannot go together are tied here.
void AddGlobalOptions(CLI::App& app, GlobalOptions& options) {
    for (const auto& option : vorn::cli::GlobalOptionSpecs(options))
        AddOption(app, option);
    app.get_option("--printer")->excludes(app.get_option("--port"));
    app.get_option("--model")->needs(app.get_option("--port"));
}

/// The parser's tree of commands, built from the registry.
std::vector<ParsedCommand> AddCommands(CLI::App& app, const vorn::cli::CommandRegistry& registry) {
    std::map<std::string, CLI::App*> groups;
    for (const auto& group : registry.Groups()) {
        CLI::App* node = app.add_subcommand(group.word, group.help);
        node->require_subcommand(1);
        groups[group.word] = node;
    }
    std::vector<ParsedCommand> all;
    for (const auto& command : registry.Commands()) {
        CLI::App* parent = &app;
        if (command.words.size() > 1)
            parent = groups.at(command.words.front());
        CLI::App* sub = nullptr;
        if (command.words.size() == 1 && groups.contains(command.words.front())) {
            // A command named like its group runs when the group is given without a subcommand.
            sub = groups.at(command.words.front());
            sub->require_subcommand(0, 1);
        } else {
            sub = parent->add_subcommand(command.words.back(), command.help);
        }
        for (const auto& option : command.options)
            AddOption(*sub, option);
        all.push_back({sub, &command});
    }
    return all;
}

/// Checks of the options that need no printer: a malformed port or number, a files folder that is
/// not there, is bad usage.
std::optional<Failure> CheckGlobalOptions(const GlobalOptions& options) {
    using vorn::cli::UsageFailure;
    if (!options.filesDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(options.filesDir, ec))
            return UsageFailure("--files-dir \"" + options.filesDir + "\" is not a folder");
        if (::access(options.filesDir.c_str(), R_OK | X_OK) != 0)
            return UsageFailure("--files-dir \"" + options.filesDir + "\" cannot be read");
    }
    if (!options.port.empty() && !vorn::ParsePortString(options.port))
        return UsageFailure(
            "--port \"" + options.port +
            "\" is not a port string (USB, NET,<IPv4>[:<port>], <serial>,BAUDRATE_<rate>, LPTn)");
    if (!options.printer.empty() && vorn::cli::ParseNumber(options.printer, vorn::cli::kMaxPrinterEntry).value_or(0) == 0)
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
    vorn::cli::CommandRegistry registry;
    vorn::cli::RegisterAllCommands(registry);
    CLI::App app{std::string("vornctl: ") + vorn::cli::kProgramSummary};
    app.set_version_flag("--version", std::string("vornctl ") + VORN_VERSION);
    // Global options may stand before or after the command: a command passes the options it does not
    // know on to the program.
    app.fallthrough();
    // At most one command; a word that names none is reported as not expected rather than as a
    // missing command, and a run without any command is caught below.
    app.require_subcommand(0, 1);
    AddGlobalOptions(app, options);
    const std::vector<ParsedCommand> commands = AddCommands(app, registry);
    app.footer(vorn::cli::HelpFooter());
    const std::string globalHelp = GlobalOptionsHelp(app);
    for (const auto& command : commands)
        command.app->footer(globalHelp);
    for (CLI::App* group : app.get_subcommands({}))
        if (group->get_footer().empty())
            group->footer(globalHelp);
    // Hidden: the build writes the manual page and the shell completion from the same declarations
    // as the help, so they cannot drift apart.
    bool printMan = false;
    std::string printCompletion;
    app.add_flag("--print-man", printMan)->group("");
    app.add_option("--print-completion", printCompletion)->group("")->check(CLI::IsMember({"bash", "zsh"}));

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

    if (printMan || !printCompletion.empty()) {
        GlobalOptions unused;
        const auto globals = vorn::cli::GlobalOptionSpecs(unused);
        if (printMan)
            std::cout << vorn::cli::VornctlManualPage(registry, globals, VORN_VERSION);
        else if (printCompletion == "bash")
            std::cout << vorn::cli::BashCompletion(registry, globals);
        else
            std::cout << vorn::cli::ZshCompletion(registry, globals);
        return std::cout.flush() ? 0 : 1;
    }

    if (auto failure = CheckGlobalOptions(options))
        return Usage(*failure, options.json);

    const vorn::cli::CommandSpec* command = nullptr;
    for (const auto& sub : commands)
        if (sub.app->parsed())
            command = sub.declared;
    if (command == nullptr)
        return Usage(vorn::cli::UsageFailure("no command given"), options.json);

    vorn::cli::CliPrompter prompter;
    vorn::cli::CliSession session(options, prompter);
    if (auto failure = session.StartupFailure())
        return Usage(*failure, options.json);

    vorn::SecretTrafficMasker masker;
    vorn::TrafficRecorder traffic(masker, vorn::systemClock());
    if (!options.trace.empty()) {
        std::string error;
        if (!traffic.OpenFile(options.trace, &error))
            return Usage(
                vorn::cli::UsageFailure("--trace \"" + options.trace + "\" cannot be written: " + error),
                options.json);
        session.App().Link().SetTrafficRecorder(&traffic);
    }
    const int exitCode = vorn::cli::EmitResult(vorn::cli::RunCommand(session, *command), options.json);
    session.App().Link().SetTrafficRecorder(nullptr);
    return exitCode;
}
