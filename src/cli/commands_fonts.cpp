// vornctl fonts: the font manager and the user-font download without their windows. Each command
// makes the printer current, runs the tool button's first steps and opens the font manager as its
// window opens (capacity, language, listing), then runs the one action the window's button runs.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "cli/transfer_progress.h"
#include "platform/paths.h"
#include "transfer/font_manager.h"
#include "transfer/transfer_messages.h"
#include "transfer/user_font_download.h"

#include <thread>

namespace vorn::cli {
namespace {

// Runs the five `fonts` subcommands on top of FontManager and UserFontDownload. List, Download,
// Delete and Print go through OpenFonts, which prepares the printer and returns the manager
// together with the capacity and listing read at opening; UserDownload calls PrepareTool itself
// and steps its own transfer. Checks on the arguments and on local files come before that
// preparation, so bad input ends the command without any exchange. The handlers read one
// FontArguments object that the parsed options fill and that Bind captures by reference.
struct FontArguments {
    std::string name;
    // Kept as text because ids such as 9A are accepted beside 51 to 99.
    std::string id = "51";
    bool flash = false;
    bool all = false;
    std::string text = "ABC abc 123";
    std::string encoding;
};

// Chooses the area for capacity queries, downloads and deletions. It does not filter the listing,
// which comes from Open() without an area.
StorageArea AreaOf(const FontArguments& args) {
    return args.flash ? StorageArea::Flash : StorageArea::Ram;
}

// Movable but not copyable because of its unique_ptr members, so callers take it out of the
// variant by reference.
struct OpenedFonts {
    // On the heap so that its address stays the same when the struct moves into the variant: the
    // manager is constructed from this object. Declared before the manager, it is also destroyed
    // after it.
    std::unique_ptr<TransferState> transfer = std::make_unique<TransferState>();
    std::unique_ptr<FontManager> manager;
    FontOpening opening;
};

// Returns either the opened manager or the failure to report, so each caller tests for Failure
// before it takes OpenedFonts. A capacity that could not be read counts as a missing reply and
// fails the command, even if a listing came back.
std::variant<OpenedFonts, Failure> OpenFonts(CliSession& session, std::size_t mark,
                                             const FontArguments& args) {
    SimpleActionResult prepared;
    if (auto failure = PrepareTool(session, mark, prepared))
        return *failure;
    OpenedFonts opened;
    opened.manager = std::make_unique<FontManager>(session.Selection(), *opened.transfer);
    opened.opening = opened.manager->Open();
    // With --flash the capacity from Open() stands; for RAM it is replaced by a separate query.
    // The check that follows therefore judges the capacity of the area the command works on.
    if (AreaOf(args) == StorageArea::Ram)
        opened.opening.capacity = opened.manager->GetSpace(StorageArea::Ram);
    if (!opened.opening.capacity.ok)
        return MissingReply(session);
    return opened;
}

// The printer's figures are used and remaining, and the total is their sum: 700 used and 300
// remaining give free 300 and total 1000.
nlohmann::json Space(const Capacity& capacity) {
    return {{"free", capacity.remaining}, {"total", capacity.used + capacity.remaining}};
}

/// The listed font of that name (its area from the listing), or one in the area of --flash.
StorageEntry EntryNamed(const OpenedFonts& f, const FontArguments& args) {
    // The first exact match wins and brings its own area, so a listed flash font is found without
    // --flash. A name that is not listed is still passed on, with the area taken from the flag.
    for (const StorageEntry& entry : f.opening.listing.entries)
        if (entry.name == args.name)
            return entry;
    return {AreaOf(args), args.name};
}

// --flash changes only the free and total figures here; the fonts shown are those of the whole
// listing, each with its area.
CommandResult List(CliSession& session, std::size_t mark, const FontArguments& args) {
    auto opened = OpenFonts(session, mark, args);
    if (auto* failure = std::get_if<Failure>(&opened))
        return CommandResult::Failed(*failure);
    const OpenedFonts& f = std::get<OpenedFonts>(opened);
    CommandResult result;
    // Space() creates the JSON object, so it has to be assigned before the "fonts" member is
    // added.
    result.json = Space(f.opening.capacity);
    result.json["fonts"] = nlohmann::json::array();
    for (const StorageEntry& entry : f.opening.listing.entries) {
        result.json["fonts"].push_back(
            {{"name", entry.name}, {"area", entry.area == StorageArea::Ram ? "ram" : "flash"}});
        result.lines.push_back(entry.name);
    }
    result.lines.push_back(f.opening.capacity.text);
    return result;
}

// Works from the cheapest check to the dearest: read the file, check that it is a font, open the
// manager, then send. The first two fail with no printer involved.
CommandResult Download(CliSession& session, std::size_t mark, const FontArguments& args) {
    // The limit goes into the read itself, and a file above it comes back as TooLarge, apart from
    // the other read errors, which are reported as a missing file.
    const paths::FileContents file = paths::readFile(args.name, kMaxFontFileBytes);
    if (file.status == paths::ReadStatus::TooLarge) {
        Failure failure = TextFailure(session.Texts(), "_Err_FileToBig");
        failure.exit = ExitCode::Usage;
        return CommandResult::Failed(failure);
    }
    if (file.status != paths::ReadStatus::Ok)
        return CommandResult::Failed(MissingFile(session.Texts(), args.name));
    // A file that is no font is bad input: refused before the printer is asked anything.
    if (auto problem = CheckFontFile(
            FileNameOf(args.name),
            std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()))) {
        // The general font-file failure supplies the key; its text is then replaced by the message
        // for the particular problem found.
        Failure failure = TextFailure(session.Texts(), "FormDLF_ErrFontFile");
        failure.exit = ExitCode::Usage;
        failure.text = FontFileMessage(session.Texts(), *problem);
        return CommandResult::Failed(failure);
    }
    auto opened = OpenFonts(session, mark, args);
    if (auto* failure = std::get_if<Failure>(&opened))
        return CommandResult::Failed(*failure);
    OpenedFonts& f = std::get<OpenedFonts>(opened);
    FontDownloadResult done;
    // The work fills `done` by reference while the progress display watches the same TransferState
    // the manager was built with. `done` is read straight after, so this relies on the call
    // returning only when the work has ended.
    RunWithProgress([&] { done = f.manager->Download(args.name, AreaOf(args), args.id); }, *f.transfer);
    const TextSource& texts = session.Texts();
    // Each outcome either returns from its case or breaks out to the general I/O failure after the
    // switch.
    switch (done.outcome) {
    case DownloadOutcome::Completed: {
        CommandResult result;
        result.json = {{"name", done.storedName}, {"bytes", done.bytes}, {"blocks", done.blocks}};
        // The capacity after the download is optional. If it is missing or unusable, the download
        // still succeeds and the JSON just lacks "free" and "total".
        if (done.capacity && done.capacity->ok)
            result.json.update(Space(*done.capacity));
        result.lines.push_back(texts.textOf("_DownloadSuccess") + " " + done.storedName);
        return result;
    }
    // The stored name is added to the error text so that the user knows which font to look for in
    // the listing.
    case DownloadOutcome::Unconfirmed:
        return CommandResult::Failed(NamedFailure(
            "FormGDL_ErrIO", texts.textOf("FormGDL_ErrIO") + " (" + done.storedName + ")", false));
    case DownloadOutcome::Refused:
        // The "mNoSP" text is used only if no error has been shown since the command began.
        // Otherwise the case leaves the switch for the general failure.
        if (!session.Prompter().FirstErrorSince(mark))
            return CommandResult::Failed(NamedFailure("mNoSP", texts.textOf("mNoSP"), true));
        break;
    case DownloadOutcome::NothingToDo:
    case DownloadOutcome::Cancelled:
    case DownloadOutcome::Failed:
        break;
    }
    return CommandResult::Failed(TextFailure(texts, "FormGDL_ErrIO"));
}

CommandResult Delete(CliSession& session, std::size_t mark, const FontArguments& args) {
    // True when both or neither were given. `fonts delete X --all` compares true with true and
    // `fonts delete` false with false; both are usage errors, which leaves exactly one of the two
    // below.
    if (args.all == !args.name.empty())
        return CommandResult::Failed(UsageFailure("fonts delete takes an ID or --all"));
    auto opened = OpenFonts(session, mark, args);
    if (auto* failure = std::get_if<Failure>(&opened))
        return CommandResult::Failed(*failure);
    OpenedFonts& f = std::get<OpenedFonts>(opened);
    const TextSource& texts = session.Texts();
    std::optional<Capacity> capacity;
    if (args.all) {
        // Asked after the manager has opened but before any deletion, so a refusal leaves the
        // fonts as they were and ends as "_Cancel" with the question as its text.
        if (!session.Prompter().confirm(texts.textOf("_MSG_Title_Warn"),
                                        texts.textOf("FormDLFile_AskDeleteAll")))
            return CommandResult::Failed(
                NamedFailure("_Cancel", texts.textOf("FormDLFile_AskDeleteAll"), true));
        // Works on the entries read at opening, not on a fresh listing.
        capacity = f.manager->DeleteAll(f.opening.listing.entries, AreaOf(args));
    } else {
        // EntryNamed supplies the listed area where it can, while the second argument still
        // follows --flash.
        capacity = f.manager->Delete(EntryNamed(f, args), AreaOf(args));
    }
    CommandResult result = Ok(session, "_OK");
    // Deletion hands back the new capacity; free and total join the JSON only when it is usable.
    if (capacity && capacity->ok)
        result.json.update(Space(*capacity));
    return result;
}

// The test text is laid out for the loaded paper, so the width is asked from the manager before
// the print is sent.
CommandResult Print(CliSession& session, std::size_t mark, const FontArguments& args) {
    auto opened = OpenFonts(session, mark, args);
    if (auto* failure = std::get_if<Failure>(&opened))
        return CommandResult::Failed(*failure);
    OpenedFonts& f = std::get<OpenedFonts>(opened);
    FontTestPrint print;
    print.text = args.text;
    print.printableWidth = f.manager->PaperWidth();
    // The font need not be in the listing: EntryNamed then builds an entry from the typed name and
    // the --flash area.
    if (!f.manager->TestPrint(EntryNamed(f, args), print))
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_OK");
}

CommandResult UserDownload(CliSession& session, std::size_t mark, const FontArguments& args) {
    bool known = false;
    // The comparison is exact, so "gbk" in lower case is refused.
    for (std::string_view encoding : kUserFontEncodings)
        known = known || encoding == args.encoding;
    if (!known)
        return CommandResult::Failed(UsageFailure("--encoding is GBK, BIG5, JIS, EUC or ASCII"));
    // Gives the size without reading the file, and its absence doubles as the test for a missing
    // file.
    const auto stamp = paths::fileStamp(args.name);
    if (!stamp)
        return CommandResult::Failed(MissingFile(session.Texts(), args.name));
    if (!CheckUserFontSize(static_cast<std::uintmax_t>(stamp->size), session.Prompter(), session.Texts())) {
        Failure failure = TextFailure(session.Texts(), "_Err_FileToBig");
        failure.exit = ExitCode::Usage;
        return CommandResult::Failed(failure);
    }
    // No FontManager is opened on this path, so there is no capacity or listing query; the printer
    // only goes through the tool button's first steps.
    SimpleActionResult prepared;
    if (auto failure = PrepareTool(session, mark, prepared))
        return CommandResult::Failed(*failure);

    UserFontDownload download(session.Selection());
    // Start must succeed before Blocks() and Step() are used, since the totals and steps below
    // belong to the started transfer.
    if (!download.Start(args.name, args.encoding))
        return CommandResult::Failed(TextFailure(session.Texts(), "FormDownloadFont_ErrIO"));
    // The window's timer, run in place: one step, then the pause the step asks for.
    TransferState progress;
    // Set before the run begins so that the progress display has its total from the first block.
    progress.totalBlocks = download.Blocks();
    UserFontStep step;
    RunWithProgress(
        [&] {
            // Runs at least one step. The count is updated after each step, and the pause is taken
            // only if another step follows, so the last one ends without delay.
            do {
                step = download.Step();
                progress.sentBlocks = download.Sent();
                if (step.next == UserFontStep::Next::Again)
                    std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
            } while (step.next == UserFontStep::Next::Again);
        },
        progress);
    // The loop ends on any value but Again, and only Finished among those means success.
    if (step.next != UserFontStep::Next::Finished)
        return CommandResult::Failed(TextFailure(session.Texts(), "FormDownloadFont_ErrIO"));
    CommandResult result;
    result.json = {{"blocks", download.Blocks()}, {"encoding", args.encoding}};
    result.lines.push_back(session.Texts().textOf("_DownloadSuccess"));
    return result;
}

using FontFunction = CommandResult (*)(CliSession&, std::size_t, const FontArguments&);

// Captures the function pointer by value but the arguments by reference: commands are bound at
// registration, before the options are filled, and must see the later values. The arguments
// therefore have to outlive the returned function.
CommandFunction Bind(FontFunction function, const FontArguments& args) {
    return [function, &args](CliSession& session, std::size_t mark) { return function(session, mark, args); };
}

} // namespace

void RegisterFontCommands(CommandRegistry& registry) {
    // Held by the registry, not by this function, because option targets and bound commands keep
    // pointing into it after the return.
    FontArguments& args = registry.Arguments<FontArguments>();
    // One specification shared by four commands; `user-download` leaves it out because its handler
    // uses no storage area.
    const OptionSpec flash = Flag("--flash", "Flash instead of RAM", &args.flash);
    registry.AddGroup({"fonts", "Fonts in the printer's storage, and the user-font library"});
    registry.Add({{"fonts", "list"},
                  "List the printer's fonts: {\"fonts\":[{\"name\",\"area\"}...],\"free\",\"total\"}",
                  {flash},
                  Bind(List, args)});
    // The positional lands in `name`, which is a file path for the two downloads and a font name
    // for delete and print.
    registry.Add(
        {{"fonts", "download"},
         "Download a TrueType font (.ttf) or a printer font (.prtf): {\"name\",\"bytes\",\"blocks\",...}",
         {Positional("FILE", "The font file", &args.name, true),
          Option("--id", "The font id of a DPL printer: 51-99, 9A-9Z, 9a-9z (default 51)", &args.id, "ID"),
          flash},
         Bind(Download, args)});
    // ID is optional to the parser because --all can stand in for it; Delete itself enforces that
    // exactly one is present.
    registry.Add({{"fonts", "delete"},
                  "Delete a font, or every font with --all (asks first: --yes)",
                  {Positional("ID", "The font as listed", &args.name, false), flash,
                   Flag("--all", "Delete every font of the list", &args.all)},
                  Bind(Delete, args)});
    registry.Add({{"fonts", "print"},
                  "Print a test text in a downloaded font",
                  {Positional("ID", "The font as listed", &args.name, true), flash,
                   Option("--text", "The test text (default \"ABC abc 123\")", &args.text, "T")},
                  Bind(Print, args)});
    registry.Add({{"fonts", "user-download"},
                  "Send a user-font library for an encoding: {\"blocks\",\"encoding\"}",
                  {Positional("FILE", "The font library file (below 3133441 bytes)", &args.name, true),
                   Option("--encoding", "GBK, BIG5, JIS, EUC or ASCII", &args.encoding, "ENC")},
                  Bind(UserDownload, args)});
}

} // namespace vorn::cli
