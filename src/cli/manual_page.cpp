/*
 * Writes vornctl's manual page as roff text. The page builder only appends, so the order of the
 * calls here is the order on the page. Commands, options, exit codes and examples are walked from
 * the registry and the help tables, while the description, files and environment texts are written
 * out here and must be kept in step by hand. Each command becomes an item tagged with its
 * synopsis, with its options indented below.
 */
#include "cli/manual_page.h"

#include "cli/program_help.h"
#include "cli/roff.h"

#include <algorithm>
#include <set>

namespace vorn::cli {
namespace {

// An argument typed by its place instead of by a name. The empty test comes first because front()
// on an empty string is undefined.
bool IsPositional(const OptionSpec& option) {
    return option.name.empty() || option.name.front() != '-';
}

// The target's type decides, as it does when the parser is built: a bool is set by the option's
// mere presence, so no value name may follow it.
bool IsFlag(const OptionSpec& option) {
    return std::holds_alternative<bool*>(option.target);
}

bool IsWords(const OptionSpec& option) {
    return std::holds_alternative<std::vector<std::string>*>(option.target);
}

// The fallback keeps an option that takes a value from looking like a flag when no type name was
// declared.
std::string ValueName(const OptionSpec& option) {
    return option.typeName.empty() ? std::string("VALUE") : option.typeName;
}

} // namespace

std::string CommandSynopsis(const CommandSpec& command) {
    std::string out;
    for (const auto& word : command.words)
        out += (out.empty() ? "" : " ") + word;
    // Two passes put the named options before the positional ones, whatever order they were
    // declared in. Brackets mark what may be left out: an optional "--out" with type FILE gives
    // "[--out FILE]", a required one "--out FILE".
    for (const auto& option : command.options) {
        if (IsPositional(option))
            continue;
        std::string text = option.name + (IsFlag(option) ? "" : " " + ValueName(option));
        out += " " + (option.required ? text : "[" + text + "]");
    }
    for (const auto& option : command.options) {
        if (!IsPositional(option))
            continue;
        std::string text = option.name + (IsWords(option) ? "..." : "");
        out += " " + (option.required ? text : "[" + text + "]");
    }
    return out;
}

std::string VornctlManualPage(const CommandRegistry& registry, const std::vector<OptionSpec>& globals,
                              std::string_view version) {
    man::RoffPage page("vornctl", "1", "Vorn Utility " + std::string(version), "User Commands");
    page.Section("Name");
    // "name - summary" is the form that whatis and apropos index.
    page.Paragraph(std::string("vornctl - ") + kProgramSummary);
    page.Section("Synopsis");
    page.Paragraph("**vornctl** [*global options*] *command* [*options*] [*arguments*]");
    page.Section("Description");
    page.Paragraph("**vornctl** runs the tools of Vorn Utility without a window: the printer list, single "
                   "exchanges of the control protocol, the printer's information and status, test printing, "
                   "the parameter settings, the printer's storage, fonts, RFID, network settings and the "
                   "firmware update. Each run does one command against one printer and ends; the port is "
                   "opened for the command and closed again.");
    page.Paragraph("The printer is entry 1 of the printer list unless `--printer` names another entry or "
                   "`--port` and `--model` name one that is not in the list. Results go to stdout, as "
                   "lines or, with `--json`, as one JSON object; messages go to stderr. Questions the "
                   "windows would ask are refused unless `--yes` is given.");

    page.Section("Global options");
    page.Paragraph("These may stand before or after the command.");
    for (const auto& option : globals)
        page.Item(option.name, IsFlag(option) ? "" : ValueName(option), option.help);
    // --help and --version belong to the parser and are not in `globals`, so they are added by
    // hand.
    page.Item("--help", "",
              "Show the commands and options (after a command: that command's options) and exit.");
    page.Item("--version", "", "Show the version and exit.");

    page.Section("Commands");
    // A .SS heading runs on to the next one, so a command printed after a group's heading reads as
    // one of that group: the commands of no group come first, then each group with all of its own.
    const auto isGroup = [&registry](const std::string& word) {
        const auto& groups = registry.Groups();
        return std::any_of(groups.begin(), groups.end(),
                           [&word](const GroupSpec& g) { return g.word == word; });
    };
    const auto showCommand = [&page](const CommandSpec& command) {
        page.Item(CommandSynopsis(command), "", command.help);
        if (command.options.empty())
            return;
        page.Indent();
        for (const auto& option : command.options) {
            std::string help = option.help;
            // A required positional argument already shows this by standing without brackets in
            // the synopsis.
            if (option.required && !IsPositional(option))
                help += " (required)";
            page.Item(IsPositional(option) ? option.name + (IsWords(option) ? "..." : "") : option.name,
                      IsPositional(option) || IsFlag(option) ? "" : ValueName(option), help);
        }
        page.Unindent();
    };
    for (const auto& command : registry.Commands())
        if (!isGroup(command.words.front()))
            showCommand(command);
    std::set<std::string> groupsShown;
    for (const auto& group : registry.Groups()) {
        // A group word registered twice would otherwise print its commands twice.
        if (!groupsShown.insert(group.word).second)
            continue;
        // The heading waits for the first command, so a group without commands leaves no empty
        // subsection.
        bool headed = false;
        for (const auto& command : registry.Commands()) {
            // The first word alone decides, so a one-word command named like its group is listed
            // here too.
            if (command.words.front() != group.word)
                continue;
            if (!headed) {
                page.SubSection(group.word);
                page.Paragraph(group.help);
                headed = true;
            }
            showCommand(command);
        }
    }

    page.Section("Exit status");
    for (const auto& code : ExitCodeHelps())
        page.Item(std::to_string(code.code), "", code.meaning);

    page.Section("Examples");
    for (const auto& example : ExampleHelps()) {
        page.Paragraph(example.what + ":");
        // Verbatim keeps the command on one line; in a paragraph it would be filled and broken
        // like prose.
        page.Verbatim({example.command});
    }

    page.Section("Files");
    page.Item("share/vorn-utility/files/", "",
              "Beside the installed bin/ folder: Option.ini, the model catalogue and the language files.");
    page.Item("PrinterList.txt", "",
              "The printer list: in the files folder when that is writable, else in "
              "$XDG_DATA_HOME/vorn-utility/ (~/.local/share/vorn-utility/), started from the shipped list.");
    page.Section("Environment");
    page.Item("XDG_DATA_HOME", "",
              "Where the printer list and the program's working files go when the "
              "program's own folder cannot be written.");
    page.Item("XDG_CACHE_HOME", "", "Where converted pictures are kept.");
    page.Section("See also");
    page.Paragraph("**vorn-utility**(1), **vorn-printer-sim**(1)");
    return page.Text();
}

} // namespace vorn::cli
