/*
 * Generates the bash and zsh completion scripts as text from the registered commands and the
 * global options. Each script is a shell-specific header, a block of shell functions shared by
 * both shells, and a shell-specific _vornctl function. The shared block turns the registry into
 * case tables keyed by command path, the command's words joined by one space. When the user
 * presses Tab, _vornctl_parse walks the words before the cursor to find the path, the count of
 * positional arguments and any option still waiting for its value, and _vornctl looks these up in
 * the tables to choose what to offer. The kind words from ValueKind must therefore stay in step
 * with the case branches in both scripts.
 */
#include "cli/completion_script.h"

#include <map>
#include <set>

namespace vorn::cli {
namespace {

// The empty test comes first because front() on an empty string is undefined.
bool IsPositional(const OptionSpec& option) {
    return option.name.empty() || option.name.front() != '-';
}

// A word between single quotes in sh, bash and zsh alike.
std::string Quote(const std::string& text) {
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Join(const std::vector<std::string>& words, const std::string& separator = " ") {
    std::string out;
    for (const auto& word : words)
        out += (out.empty() ? "" : separator) + word;
    return out;
}

// What the value of an option or a positional argument is, for the completion: "printer", "file",
// "dir", "list:a b" (fixed choices) or "none".
std::string ValueKind(const OptionSpec& option) {
    // A positional argument carries its kind in its name, such as FILE, while an option carries it
    // in typeName.
    const std::string& type = IsPositional(option) ? option.name : option.typeName;
    // Decided by the option's name, ahead of the type tests, so the printer list is offered
    // whatever its typeName says.
    if (option.name == "--printer")
        return "printer";
    if (type == "DIR")
        return "dir";
    if (type == "FILE" || type == "PATH" || type == "PNG" || type == "IN")
        return "file";
    // Fixed choices are written with bars: a|b becomes "list:a b". Both scripts strip the prefix
    // and split the rest at spaces, so a choice cannot itself contain one.
    if (type.find('|') != std::string::npos) {
        std::string choices = type;
        for (char& c : choices)
            if (c == '|')
                c = ' ';
        return "list:" + choices;
    }
    return "none";
}

// The key of the tables below. It must equal the path _vornctl_parse builds, which also puts one
// space between the group and its subcommand.
std::string CommandPath(const CommandSpec& command) {
    return Join(command.words);
}

// The shell functions both scripts share: plain `case` tables over the command path, which bash
// and zsh read alike.
std::string DataFunctions(const CommandRegistry& registry, const std::vector<OptionSpec>& globals) {
    std::set<std::string> groups;
    for (const auto& group : registry.Groups())
        groups.insert(group.word);

    std::string out;
    // Top-level words and each group's subcommands, "word:help" per line.
    out += "_vornctl_words() {\n    case \"$1\" in\n";
    // The empty path holds the top-level words, matching the empty _vornctl_path that the parser
    // starts with.
    std::map<std::string, std::vector<std::string>> wordsOf; // path -> "word:help" lines
    std::vector<std::string> order;
    std::set<std::string> seenTop;
    for (const auto& command : registry.Commands()) {
        const std::string& first = command.words.front();
        // A group's word appears in each of its commands but is offered once, at the first of
        // them.
        if (!seenTop.contains(first)) {
            seenTop.insert(first);
            std::string help = command.help;
            // A registered group's help replaces that of its first command, which would describe
            // only one subcommand. A one-word command outside any group keeps its own.
            for (const auto& group : registry.Groups())
                if (group.word == first)
                    help = group.help;
            wordsOf[""].push_back(first + ":" + ShortHelp(help));
        }
        if (command.words.size() == 2)
            wordsOf[first].push_back(command.words[1] + ":" + ShortHelp(command.help));
    }
    for (const auto& [path, lines] : wordsOf) {
        // The shell's printf reuses its format for each argument, so one call prints every entry
        // on its own line.
        out += "    " + Quote(path) + ")\n        printf '%s\\n'";
        for (const auto& line : lines)
            out += " \\\n            " + Quote(line);
        out += " ;;\n";
    }
    out += "    esac\n}\n\n";

    // Options of a path (the globals with every path), "option:help" per line.
    out += "_vornctl_options() {\n    case \"$1\" in\n";
    for (const auto& command : registry.Commands()) {
        std::vector<std::string> lines;
        for (const auto& option : command.options)
            if (!IsPositional(option))
                lines.push_back(option.name + ":" + ShortHelp(option.help));
        // A branch without entries would make printf print one empty line, so commands without
        // options get no branch at all.
        if (lines.empty())
            continue;
        out += "    " + Quote(CommandPath(command)) + ")\n        printf '%s\\n'";
        for (const auto& line : lines)
            out += " \\\n            " + Quote(line);
        out += " ;;\n";
    }
    // The globals are printed after the esac, so they follow for any path, including the empty one
    // and paths without a branch.
    out += "    esac\n    printf '%s\\n'";
    for (const auto& option : globals)
        out += " \\\n        " + Quote(option.name + ":" + ShortHelp(option.help));
    out += " \\\n        " + Quote("--help:Show the options and exit") + "\n}\n\n";

    // The kind of an option's value: empty for a flag (no value).
    out += "_vornctl_value_kind() {\n    case \"$1|$2\" in\n";
    for (const auto& command : registry.Commands())
        for (const auto& option : command.options)
            if (!IsPositional(option) && !std::holds_alternative<bool*>(option.target))
                out += "    " + Quote(CommandPath(command) + "|" + option.name) + ") echo " +
                       Quote(ValueKind(option)) + " ;;\n";
    for (const auto& option : globals)
        if (!std::holds_alternative<bool*>(option.target))
            out += "    *" + Quote("|" + option.name) + ") echo " + Quote(ValueKind(option)) + " ;;\n";
    out += "    esac\n}\n\n";

    // The kind of the Nth positional argument (from 0); the last one repeats when it takes every word.
    out += "_vornctl_positional_kind() {\n    case \"$1|$2\" in\n";
    for (const auto& command : registry.Commands()) {
        int index = 0;
        for (const auto& option : command.options) {
            if (!IsPositional(option))
                continue;
            // An argument bound to a vector takes all remaining words. Its pattern ends in an
            // unquoted star and matches any index, while a single argument gets an exact key such
            // as 'storage download|0'. Earlier arguments keep their own kind because their
            // branches are written first.
            const bool repeats = std::holds_alternative<std::vector<std::string>*>(option.target);
            const std::string pattern =
                repeats ? Quote(CommandPath(command) + "|") + "*" : Quote(CommandPath(command) + "|" + std::to_string(index));
            out += "    " + pattern + ") echo " + Quote(ValueKind(option)) + " ;;\n";
            ++index;
        }
    }
    out += "    esac\n}\n\n";

    // Whether a path is a group that takes a subcommand.
    out += "_vornctl_is_group() {\n    case \"$1\" in\n";
    // Without this guard, an empty registry of groups would give a branch with no pattern, a shell
    // syntax error that breaks the whole script.
    if (!groups.empty()) {
        std::vector<std::string> quoted;
        for (const auto& group : groups)
            quoted.push_back(Quote(group));
        // The bars are joined outside the quotes, so the shell reads them as alternatives. The
        // answer is the exit status: 0 for a group, 1 for anything else.
        out += "    " + Join(quoted, "|") + ") return 0 ;;\n";
    }
    out += "    esac\n    return 1\n}\n\n";

    // Walks the words before the cursor: the command path, the positional arguments given, the
    // --files-dir given (the printer list is read from there), and whether the word before the cursor
    // is an option that waits for its value.
    out += R"SH(_vornctl_parse() {
    # $1: the index of the word under the cursor; the words are in _vornctl_argv.
    _vornctl_path=
    _vornctl_npos=0
    _vornctl_files=()
    _vornctl_pending=
    local i w kind
    for (( i = 1; i < $1; i++ )); do
        w=${_vornctl_argv[i]}
        if [[ -n $_vornctl_pending ]]; then
            [[ $_vornctl_pending == --files-dir ]] && _vornctl_files=(--files-dir "$w")
            _vornctl_pending=
            continue
        fi
        if [[ $w == -* ]]; then
            [[ $w == *=* ]] && continue
            kind=$(_vornctl_value_kind "$_vornctl_path" "$w")
            [[ -n $kind ]] && _vornctl_pending=$w
            continue
        fi
        if [[ -z $_vornctl_path ]]; then
            _vornctl_path=$w
        elif [[ $_vornctl_path != *" "* ]] && _vornctl_is_group "$_vornctl_path" &&
             _vornctl_words "$_vornctl_path" | grep -q "^$w:"; then
            _vornctl_path="$_vornctl_path $w"
        else
            (( _vornctl_npos++ ))
        fi
    done
}

_vornctl_printer_entries() {
    # "N:model port" for each entry of the printer list, asked of the program itself; nothing at all
    # when it cannot answer (no list, an unreadable one, no such program).
    local number model kind port rest
    "$@" printers 2>/dev/null | while IFS=$'\t' read -r number model kind port rest; do
        [[ $number =~ ^[0-9]+$ ]] && printf '%s:%s %s\n' "$number" "$model" "$port"
    done
}

)SH";
    return out;
}

} // namespace

// Shortens a help text to a menu label by cutting at the earliest ": " or " (". For "List the
// files of RAM (or flash): ..." the parenthesis comes first and leaves "List the files of RAM".
std::string ShortHelp(const std::string& help) {
    std::size_t cut = help.size();
    for (const char* mark : {": ", " ("})
        if (const std::size_t at = help.find(mark); at != std::string::npos && at < cut)
            cut = at;
    std::string out = help.substr(0, cut);
    // The last space at or before index 67 is the cut, so with the three dots the label is at most
    // 70 characters. A text with no space there is cut hard at 67.
    if (out.size() > 70) {
        // Cut at a word, so the menu never shows half a word.
        const std::size_t space = out.rfind(' ', 67);
        out = out.substr(0, space == std::string::npos ? 67 : space) + "...";
    }
    // The tables hold one entry per line, so a line break inside a help text would split it into
    // two entries.
    for (char& c : out)
        if (c == '\n' || c == '\t')
            c = ' ';
    return out;
}

// The locals declared in _vornctl are visible to the functions it calls, which is how
// _vornctl_parse hands back its findings without leaving globals in the user's shell.
std::string BashCompletion(const CommandRegistry& registry, const std::vector<OptionSpec>& globals) {
    std::string out = "# bash completion for vornctl                                 -*- shell-script -*-\n"
                      "# Written by \"vornctl --print-completion bash\" from the program's own commands.\n\n";
    out += DataFunctions(registry, globals);
    // A waiting option is tested first, so its value is completed even when the current word
    // begins with a dash. For "vornctl storage li" COMP_CWORD is 2, so the parser reads only index
    // 1, finds the group "storage", and its subcommands are offered. The kind of the group's first
    // positional argument is then added to those candidates, not put in their place.
    out += R"SH(_vornctl() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local _vornctl_argv=("${COMP_WORDS[@]}")
    local _vornctl_path _vornctl_npos _vornctl_files _vornctl_pending kind
    _vornctl_parse "$COMP_CWORD"
    COMPREPLY=()

    if [[ -n $_vornctl_pending ]]; then
        kind=$(_vornctl_value_kind "$_vornctl_path" "$_vornctl_pending")
    elif [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_vornctl_options "$_vornctl_path" | cut -d: -f1)" -- "$cur"))
        return 0
    elif [[ -z $_vornctl_path ]] || { [[ $_vornctl_path != *" "* ]] && _vornctl_is_group "$_vornctl_path" && (( _vornctl_npos == 0 )); }; then
        COMPREPLY=($(compgen -W "$(_vornctl_words "$_vornctl_path" | cut -d: -f1)" -- "$cur"))
        [[ -n $_vornctl_path ]] || return 0
        kind=$(_vornctl_positional_kind "$_vornctl_path" 0)
    else
        kind=$(_vornctl_positional_kind "$_vornctl_path" "$_vornctl_npos")
    fi

    case $kind in
        printer)
            COMPREPLY+=($(compgen -W "$(_vornctl_printer_entries "${COMP_WORDS[0]}" "${_vornctl_files[@]}" | cut -d: -f1)" -- "$cur")) ;;
        file)
            compopt -o filenames 2>/dev/null
            COMPREPLY+=($(compgen -f -- "$cur")) ;;
        dir)
            compopt -o filenames 2>/dev/null
            COMPREPLY+=($(compgen -d -- "$cur")) ;;
        list:*)
            COMPREPLY+=($(compgen -W "${kind#list:}" -- "$cur")) ;;
    esac
    return 0
}
complete -F _vornctl vornctl
)SH";
    return out;
}

// Uses the same tables as bash, but hands whole "word:help" lines to _describe, so zsh shows the
// help that bash cuts off.
std::string ZshCompletion(const CommandRegistry& registry, const std::vector<OptionSpec>& globals) {
    // The #compdef tag has to be the very first line, as zsh's completion system looks for it
    // there to tie the file to the command.
    std::string out = "#compdef vornctl\n"
                      "# zsh completion for vornctl, written by \"vornctl --print-completion zsh\" from the\n"
                      "# program's own commands.\n\n";
    out += DataFunctions(registry, globals);
    // Arrays in zsh start at 1, so the program name is dropped and the cursor index lowered by
    // one. For "vornctl storage li" CURRENT is 3, the parser gets 2 and reads only index 1,
    // "storage". Fixed choices need the = flag in ${=kind#list:}, since zsh does not split
    // unquoted values at spaces by itself. The closing call runs the function when the file is
    // first autoloaded.
    out += R"SH(_vornctl() {
    local cur=${words[CURRENT]}
    local -a _vornctl_argv _vornctl_files described
    local _vornctl_path _vornctl_npos _vornctl_pending kind
    # The arguments without the program, so that index 1 is the first of them, as in bash.
    _vornctl_argv=("${(@)words[2,-1]}")
    _vornctl_parse $(( CURRENT - 1 ))

    if [[ -n $_vornctl_pending ]]; then
        kind=$(_vornctl_value_kind "$_vornctl_path" "$_vornctl_pending")
    elif [[ $cur == -* ]]; then
        described=(${(f)"$(_vornctl_options "$_vornctl_path")"})
        _describe -t options 'option' described
        return
    elif [[ -z $_vornctl_path ]] || { [[ $_vornctl_path != *" "* ]] && _vornctl_is_group "$_vornctl_path" && (( _vornctl_npos == 0 )); }; then
        described=(${(f)"$(_vornctl_words "$_vornctl_path")"})
        _describe -t commands 'command' described
        local found=$?
        # A group that runs on its own may also take an argument in place of a subcommand.
        [[ -n $_vornctl_path ]] || return $found
        kind=$(_vornctl_positional_kind "$_vornctl_path" 0)
    else
        kind=$(_vornctl_positional_kind "$_vornctl_path" "$_vornctl_npos")
    fi

    case $kind in
        printer)
            described=(${(f)"$(_vornctl_printer_entries "${words[1]}" "${(@)_vornctl_files}")"})
            _describe -t printers 'printer list entry' described ;;
        file) _files ;;
        dir) _files -/ ;;
        list:*) compadd -- ${=kind#list:} ;;
    esac
}

_vornctl "$@"
)SH";
    return out;
}

} // namespace vorn::cli
