#pragma once
// How vornctl's commands are declared. Each area of tools (printer list, exchanges, the parameter
// block, ...) describes its commands as data in a file of its own: the command's words, its help, its
// options and the function that runs it. The command-line parser, `--help` and the manual page are
// all built from these descriptions, so they cannot disagree, and a new tool adds a file and one
// line in command_areas.cpp instead of editing a shared switch.
//
// Only main.cpp sees the parser library; the areas see this header alone.

#include "cli/cli_result.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vorn::cli {

class CliSession;

/// One option or positional argument of a command. A name starting with "-" is an option
/// ("--wait"); any other name is a positional argument ("KEY").
struct OptionSpec {
    std::string name;
    std::string help;
    /// Where the parsed text goes: a text, a flag, or every word of a repeated positional argument.
    std::variant<std::string*, bool*, std::vector<std::string>*> target;
    /// Shown in the help for a value ("MS", "FILE"); positional arguments show their name.
    std::string typeName;
    bool required = false;
    /// Set to true when the option was given at all (an empty VALUE still counts).
    bool* given = nullptr;
};

/// An option with a value: Option("--wait", "...", &args.wait, "MS").
inline OptionSpec Option(std::string name, std::string help, std::string* target, std::string typeName) {
    return OptionSpec{std::move(name), std::move(help), target, std::move(typeName), false, nullptr};
}
/// A flag: Flag("--lower", "...", &args.lower).
inline OptionSpec Flag(std::string name, std::string help, bool* target) {
    return OptionSpec{std::move(name), std::move(help), target, "", false, nullptr};
}
/// A positional argument; `given` (may be null) is set when it was given, even empty.
inline OptionSpec Positional(std::string name, std::string help, std::string* target, bool required,
                             bool* given = nullptr) {
    return OptionSpec{std::move(name), std::move(help), target, "", required, given};
}
/// A positional argument that takes every remaining word.
inline OptionSpec Words(std::string name, std::string help, std::vector<std::string>* target, bool required) {
    return OptionSpec{std::move(name), std::move(help), target, "", required, nullptr};
}

/// Runs a command after its arguments were parsed. `mark` is the prompter's position when the command
/// started, for naming the message boxes it showed.
using CommandFunction = std::function<CommandResult(CliSession& session, std::size_t mark)>;

/// One command: its words after "vornctl" ({"params", "read"}), the help line, its options.
struct CommandSpec {
    std::vector<std::string> words;
    std::string help;
    std::vector<OptionSpec> options;
    CommandFunction run;
};

/// A command group such as "params" or "storage", whose subcommands are the commands.
struct GroupSpec {
    std::string word;
    std::string help;
};

/// The commands of the program, in the order the help lists them.
class CommandRegistry {
public:
    /// Declares a group; the commands of the group name it as their first word.
    void AddGroup(GroupSpec group) { groups_.push_back(std::move(group)); }
    void Add(CommandSpec command) { commands_.push_back(std::move(command)); }

    /// Storage for an area's parsed arguments, alive as long as the registry (the option targets
    /// point into it). One object per type and registry.
    template <class T> T& Arguments() {
        for (const auto& holder : holders_)
            if (auto* typed = dynamic_cast<Holder<T>*>(holder.get()))
                return typed->value;
        auto holder = std::make_unique<Holder<T>>();
        T& value = holder->value;
        holders_.push_back(std::move(holder));
        return value;
    }

    const std::vector<GroupSpec>& Groups() const { return groups_; }
    const std::vector<CommandSpec>& Commands() const { return commands_; }

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T> struct Holder final : HolderBase { T value{}; };

    std::vector<GroupSpec> groups_;
    std::vector<CommandSpec> commands_;
    std::vector<std::unique_ptr<HolderBase>> holders_;
};

/// Every command of vornctl (command_areas.cpp calls each area's registration in help order).
void RegisterAllCommands(CommandRegistry& registry);

/// Runs a parsed command. Any error box the core showed while it ran turns the result into that
/// failure, with the shown text, so no failure can end with exit 0.
CommandResult RunCommand(CliSession& session, const CommandSpec& command);

} // namespace vorn::cli
