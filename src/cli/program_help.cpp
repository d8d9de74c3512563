/*
 * Holds the fixed texts vornctl gives about itself and lays out the footer of its help. The global
 * options are built anew on each call and bound to the caller's struct, while exit codes and
 * examples are tables built once and shared by reference. The footer prints its texts as they
 * stand, but the manual page reads option helps, exit code meanings and example captions as
 * markup, so a backtick or asterisk in them can act as a mark there.
 */
#include "cli/program_help.h"

namespace vorn::cli {

// Each entry points into `options` and the parser writes through these pointers, so the struct
// must outlive the parse. AddGlobalOptions looks up "--printer", "--port" and "--model" by name to
// tie them together, so a rename here has to be made there too.
std::vector<OptionSpec> GlobalOptionSpecs(GlobalOptions& options) {
    return {
        Option("--files-dir",
               "Folder holding Option.ini, the catalogue and language files and PrinterList.txt "
               "(default: the program's own files folder)",
               &options.filesDir, "DIR"),
        Option("--printer", "Use entry N (from 1) of the printer list (default 1)", &options.printer, "N"),
        Option("--port",
               "Use this port instead of a list entry: USB | NET,<IPv4>[:<tcp port>] | "
               "<serial device or COMn>,BAUDRATE_<rate> | LPTn or a parallel device path",
               &options.port, "PORT"),
        Option("--model",
               "The model of the printer at --port, required with --port (\"vornctl models\" lists them)",
               &options.model, "NAME"),
        Option("--lang",
               "Language of the texts, an LCID of the language file such as 1033, 2052 or 1028 (default: the "
               "language the window program saved, else the system's)",
               &options.lang, "LCID"),
        Flag("--json", "Write one JSON object on stdout", &options.json),
        Option("--trace",
               "Write every byte written to and read from a printer to FILE as JSON lines "
               "{\"t_ms\",\"dir\":\"tx\"|\"rx\",\"port\",\"hex\"} (passwords masked; FILE is "
               "replaced and readable by its owner only; network discovery is not traced)",
               &options.trace, "FILE"),
        Flag("--yes", "Answer OK to confirmation questions (without it they are refused: exit 1)",
             &options.yes),
    };
}

// The numbers come from the ExitCode enum, so the table follows it if a value changes. It is built
// on the first call and lives until the program ends, which keeps the returned reference valid.
const std::vector<ExitCodeHelp>& ExitCodeHelps() {
    static const std::vector<ExitCodeHelp> codes = {
        {static_cast<int>(ExitCode::Ok),
         "done; for a command that only writes (setval, do, setkey, config-page ...) \"ok\" means the bytes "
         "were sent: \"vornctl probe\" or \"vornctl test\" proves that a printer answers. Every JSON result "
         "of a command that worked with a printer names it: \"printer\":{\"entry\":N or null for "
         "--port,\"model\":...,\"port\":...}"},
        {static_cast<int>(ExitCode::Failed),
         "the port or the printer failed, or a question was refused (the message is on stderr; with --json "
         "stdout holds {\"error\":{\"key\":...,\"text\":...,\"code\":N,\"hint\":...}})"},
        {static_cast<int>(ExitCode::Usage),
         "bad usage: unknown command, bad number, malformed port string, unknown model or language, missing "
         "files folder, unreadable file (nothing was sent)"},
    };
    return codes;
}

// The command comes first, then its caption. The help footer prints just the command; the manual
// page puts a colon after the caption, so captions carry no closing period.
const std::vector<ExampleHelp>& ExampleHelps() {
    static const std::vector<ExampleHelp> examples = {
        {"vornctl printers --json", "the printer list as JSON"},
        {"vornctl models", "the catalogue's models, their command language and tools"},
        {"vornctl --printer 2 probe", "prove that the second printer of the list answers"},
        {"vornctl --printer 2 status", "the status of the second printer of the list"},
        {"vornctl --port NET,192.168.0.33 --model Kemp-310 getval ppl",
         "one value of a network printer that is not in the list"},
        {"vornctl --port /dev/ttyUSB0,BAUDRATE_115200 setkey 0xCB --byte 5", "one key over a serial port"},
        {"vornctl params read --out block.bin && vornctl params write block.bin",
         "save the parameter block and write it back"},
        {"vornctl factory-reset --yes", "restore the factory settings without asking"},
    };
    return examples;
}

namespace {

// Continues a long line of the footer below its first words, as the help has always shown it.
void AppendWrapped(std::string& out, const std::string& lead, const std::string& text, std::size_t width) {
    std::string line = lead;
    // Continuation lines start under the first word: the lead "  0  " gives five spaces.
    const std::string indent(lead.size(), ' ');
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(pos, end - pos);
        // The 1 is the space before the word. At width 100 a line of 95 characters still takes a
        // word of 4 (95 + 1 + 4 = 100) but not one of 5. The first word stays beside the lead
        // however long it is, and words are never cut.
        if (!first && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = indent + word;
        } else {
            line += (first ? "" : " ") + word;
        }
        first = false;
        pos = end + 1;
    }
    // The last line is still pending here; for an empty text it is the lead alone.
    out += line + "\n";
}

} // namespace

// Only the meanings are wrapped. Each example stays on one line so that it can be copied whole.
std::string HelpFooter() {
    std::string out = "Exit codes:\n";
    for (const auto& code : ExitCodeHelps())
        AppendWrapped(out, "  " + std::to_string(code.code) + "  ", code.meaning, 100);
    out += "\nExamples:\n";
    for (const auto& example : ExampleHelps())
        out += "  " + example.command + "\n";
    out += "\nWithout --lang the texts are in the language the window program saved (its language choice),\n"
           "else in the language of the system.\n";
    out += "\nRun \"vornctl COMMAND --help\" for the options of a command.";
    return out;
}

} // namespace vorn::cli
