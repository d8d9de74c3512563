// vornctl storage: the printer storage manager without its window. Each command makes the printer
// current and runs the tool button's first steps, opens the storage manager as its window opens, and
// then runs the one action the window's button runs.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "cli/transfer_progress.h"
#include "platform/paths.h"
#include "transfer/picture_conversion.h"
#include "transfer/storage_manager.h"

namespace vorn::cli {
namespace {

// One instance serves all five storage commands: the option specs hold pointers into it, and the
// defaults here are what a command sees when an option is not given. The name field is a local
// path for download and a stored name for print and delete.
struct StorageArguments {
    std::string name;
    bool flash = false;
    std::string as = "picture";
    std::string scale = "1.0";
    std::string ppl = "ZPL";
    bool all = false;
    std::string mode;
    // Kept as text and handed to the manager as typed, so this file neither parses nor
    // range-checks them.
    std::string width = "100", height = "80", column = "0", row = "0";
    std::string position = "0";
};

// The match is exact and case-sensitive. An unknown word gives nullopt, which OpenStorage turns
// into a usage failure before the printer is prepared.
std::optional<StorageFileType> TypeOf(const std::string& as) {
    if (as == "picture")
        return StorageFileType::Picture;
    if (as == "template")
        return StorageFileType::Template;
    if (as == "auto")
        return StorageFileType::AutoTemplate;
    return std::nullopt;
}

StorageArea AreaOf(const StorageArguments& args) {
    return args.flash ? StorageArea::Flash : StorageArea::Ram;
}

/// The shared first steps: the file type from --as, the printer, the tool button's steps, the storage
/// manager opened as its window opens (capacity, language) and the capacity of the chosen area.
struct OpenedStorage {
    // The manager is built on this object. Being on the heap, it keeps its address when
    // OpenedStorage is moved into the returned variant, and being declared before the manager it
    // is destroyed after it.
    std::unique_ptr<TransferState> transfer = std::make_unique<TransferState>();
    std::unique_ptr<StorageManager> manager;
    StorageFileType type = StorageFileType::Picture;
    Capacity capacity;
};

// Callers must test the result for Failure before taking the OpenedStorage out. The checks run
// from cheap to costly: the --as word first, then the tool steps, then the manager itself.
std::variant<OpenedStorage, Failure> OpenStorage(CliSession& session, std::size_t mark,
                                                 const StorageArguments& args) {
    const auto type = TypeOf(args.as);
    if (!type)
        return UsageFailure("--as is picture, template or auto");
    SimpleActionResult prepared;
    if (auto failure = PrepareTool(session, mark, prepared))
        return *failure;
    OpenedStorage opened;
    opened.type = *type;
    // Read only after PrepareTool has succeeded, because the variant depends on the printer the
    // session has selected.
    const StorageVariant variant =
        StorageManagerLirnVariant(session.Selection()) ? StorageVariant::Lirn : StorageVariant::Full;
    opened.manager = std::make_unique<StorageManager>(session.Selection(), *opened.transfer, variant);
    // Refused before Open, so a template request to a pictures-only printer ends without the
    // opening steps.
    if (*type != StorageFileType::Picture && variant == StorageVariant::Lirn)
        return UsageFailure("this printer's storage manager keeps pictures only");
    // Open runs for RAM too, as it is the manager's opening step. Its capacity is kept for flash
    // only; for RAM the next step replaces it with a separate reading.
    opened.capacity = opened.manager->Open();
    if (AreaOf(args) == StorageArea::Ram)
        opened.capacity = opened.manager->GetSpace(StorageArea::Ram);
    // This tests the reading for the area the caller asked for, so a command that gets past here
    // has a usable capacity in opened.
    if (!opened.capacity.ok)
        return MissingReply(session);
    return opened;
}

// The manager reports used and remaining, so the total is their sum: 300 used and 700 remaining
// give free 700 and total 1000. The result is an object, which callers either start from or merge
// into their own JSON.
nlohmann::json Space(const Capacity& capacity) {
    return {{"free", capacity.remaining}, {"total", capacity.used + capacity.remaining}};
}

// Builds the same answer twice: JSON with the space figures and the files, and text lines with one
// name per line, closed by the capacity text.
CommandResult List(CliSession& session, std::size_t mark, const StorageArguments& args) {
    auto opened = OpenStorage(session, mark, args);
    if (auto* failure = std::get_if<Failure>(&opened))
        return CommandResult::Failed(*failure);
    OpenedStorage& s = std::get<OpenedStorage>(opened);
    const StorageListing listing = s.manager->List(s.type, AreaOf(args));
    CommandResult result;
    result.json = Space(s.capacity);
    // Set explicitly so that an empty listing still gives an empty array and not a missing or null
    // key.
    result.json["files"] = nlohmann::json::array();
    for (const StorageEntry& entry : listing.entries) {
        // A listing can carry entries of both areas, so those outside the requested one are
        // dropped here.
        if (entry.area != AreaOf(args))
            continue;
        // The listings name the files; their sizes are not part of them.
        result.json["files"].push_back({{"name", entry.name}, {"size", nullptr}});
        result.lines.push_back(entry.name);
    }
    // autoformOn is optional: when the listing did not tell the mode, the key is left out instead
    // of being reported as off.
    if (s.type == StorageFileType::AutoTemplate && listing.autoformOn)
        result.json["auto_mode"] = *listing.autoformOn ? "on" : "off";
    result.lines.push_back(s.capacity.text);
    return result;
}

// The scale, the command set and the local file are all checked before OpenStorage, so a mistyped
// call ends without contacting the printer. The outcome of the transfer is then mapped to a result
// or a named failure.
CommandResult Download(CliSession& session, std::size_t mark, const StorageArguments& args) {
    const auto factor = ScaleFactorOf(args.scale);
    if (!factor)
        return CommandResult::Failed(
            UsageFailure("--scale \"" + args.scale + "\" is not one of 1.0, 1.5, 2.0, 2.5, 3.0"));
    // An exact comparison against the known languages. It applies to pictures as well, though the
    // default passes when --ppl is not given.
    bool knownLanguage = false;
    for (std::string_view language : kTemplateLanguages)
        knownLanguage = knownLanguage || language == args.ppl;
    if (!knownLanguage)
        return CommandResult::Failed(UsageFailure("--ppl is ZPL, DPL, EPL or TSPL"));
    // Serves as the existence test: no stamp for the path means the file is reported as missing.
    if (!paths::fileStamp(args.name))
        return CommandResult::Failed(MissingFile(session.Texts(), args.name));
    auto opened = OpenStorage(session, mark, args);
    if (auto* failure = std::get_if<Failure>(&opened))
        return CommandResult::Failed(*failure);
    OpenedStorage& s = std::get<OpenedStorage>(opened);

    DownloadResult done;
    const DownloadRequest request{args.name, s.type, AreaOf(args), *factor, args.ppl};
    // The lambda writes its result into done, and the switch below reads it once RunWithProgress
    // has returned. The same TransferState is given to the manager and to the progress display,
    // which is how the display follows the transfer.
    RunWithProgress([&] { done = s.manager->Download(request); }, *s.transfer);

    const TextSource& texts = session.Texts();
    switch (done.outcome) {
    case DownloadOutcome::Completed: {
        CommandResult result;
        result.json = {{"name", done.storedName}, {"bytes", done.bytes}, {"blocks", done.blocks}};
        // The capacity after the download may be absent or not ok. The download still counts as
        // completed, and free and total are simply left out.
        if (done.capacity && done.capacity->ok)
            result.json.update(Space(*done.capacity));
        result.lines.push_back(texts.textOf("_DownloadSuccess") + " " + done.storedName);
        return result;
    }
    case DownloadOutcome::Unconfirmed:
        // The language download is not answered; its listing did not show the file.
        return CommandResult::Failed(NamedFailure(
            "FormGDL_ErrIO", texts.textOf("FormGDL_ErrIO") + " (" + done.storedName + ")", false));
    case DownloadOutcome::Refused:
        // Looks only at errors shown since this command's mark. If there is one, control leaves
        // the switch for the general failure at the end, so that message is not replaced by the
        // no-space one.
        if (session.Prompter().FirstErrorSince(mark))
            break;
        // The only refusal without an error box: not enough room (a warning).
        return CommandResult::Failed(NamedFailure("mNoSP", texts.textOf("mNoSP"), true));
    // None of these has a message of its own here, so they share the general failure after the
    // switch.
    case DownloadOutcome::NothingToDo:
    case DownloadOutcome::Cancelled:
    case DownloadOutcome::Failed:
        break;
    }
    // RunCommand names the failure by the message the download showed.
    return CommandResult::Failed(TextFailure(texts, "FormGDL_ErrIO"));
}

// The name is passed on as typed, without being looked up in a listing first. The width, height,
// offsets and position go along for every file type.
CommandResult Print(CliSession& session, std::size_t mark, const StorageArguments& args) {
    auto opened = OpenStorage(session, mark, args);
    if (auto* failure = std::get_if<Failure>(&opened))
        return CommandResult::Failed(*failure);
    OpenedStorage& s = std::get<OpenedStorage>(opened);
    PictureSettings settings{args.width, args.height, args.column, args.row};
    // Called for its effect on the manager, not for its return value, so it has to come before
    // Print.
    if (s.type == StorageFileType::AutoTemplate)
        s.manager->List(s.type, AreaOf(args)); // the automatic templates print as the last listing named them
    if (!s.manager->Print(s.type, StorageEntry{AreaOf(args), args.name}, settings, args.position))
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_OK");
}

CommandResult Delete(CliSession& session, std::size_t mark, const StorageArguments& args) {
    // True when both or neither are given. With no name and no --all it compares false with false,
    // and with a name and --all true with true; both are usage errors. Exactly one of the two
    // makes the sides differ.
    if (args.all == !args.name.empty())
        return CommandResult::Failed(UsageFailure("storage delete takes a NAME or --all"));
    auto opened = OpenStorage(session, mark, args);
    if (auto* failure = std::get_if<Failure>(&opened))
        return CommandResult::Failed(*failure);
    OpenedStorage& s = std::get<OpenedStorage>(opened);
    const TextSource& texts = session.Texts();
    std::optional<Capacity> capacity;
    if (args.all) {
        // Asked before the rows are even listed, so a refusal deletes nothing and is returned as a
        // cancelled command.
        if (!session.Prompter().confirm(texts.textOf("_MSG_Title_Warn"),
                                        texts.textOf("FormDLFile_AskDeleteAll")))
            return CommandResult::Failed(
                NamedFailure("_Cancel", texts.textOf("FormDLFile_AskDeleteAll"), true));
        // Delete all works on the rows of the list, as the window shows them after a listing.
        const StorageListing listing = s.manager->List(s.type, AreaOf(args));
        // Only rows of the chosen area are collected, so --all on RAM does not hand flash entries
        // to DeleteAll, and the reverse.
        std::vector<StorageEntry> rows;
        for (const StorageEntry& entry : listing.entries)
            if (entry.area == AreaOf(args))
                rows.push_back(entry);
        capacity = s.manager->DeleteAll(s.type, rows, AreaOf(args));
    } else {
        // As in Print, automatic templates need a listing first, because the manager works from
        // the names it last listed.
        if (s.type == StorageFileType::AutoTemplate)
            s.manager->List(s.type, AreaOf(args));
        capacity = s.manager->Delete(s.type, StorageEntry{AreaOf(args), args.name}, AreaOf(args));
    }
    CommandResult result = Ok(session, "_OK");
    // The space figures are added only when a usable reading came back with the deletion.
    if (capacity && capacity->ok)
        result.json.update(Space(*capacity));
    return result;
}

// This command does not register --as, so the file type stays at its default, picture, which
// passes the type check in OpenStorage on either variant. Whether templates exist is asked of the
// manager afterwards.
CommandResult AutoMode(CliSession& session, std::size_t mark, const StorageArguments& args) {
    if (args.mode != "on" && args.mode != "off")
        return CommandResult::Failed(UsageFailure("auto-mode is on or off"));
    // A copy, because the shared arguments are const here. Forcing flash makes OpenStorage keep
    // the capacity from Open and skip the extra RAM query.
    StorageArguments flash = args;
    flash.flash = true;
    auto opened = OpenStorage(session, mark, flash);
    if (auto* failure = std::get_if<Failure>(&opened))
        return CommandResult::Failed(*failure);
    OpenedStorage& s = std::get<OpenedStorage>(opened);
    if (!s.manager->TemplatesEnabled())
        return CommandResult::Failed(UsageFailure("this printer has no automatic-template section"));
    // The argument is the inverse of the requested mode: "on" passes false and "off" passes true.
    const AutoformSwitchResult switched = s.manager->SwitchAutoform(args.mode != "on");
    if (!switched.done)
        return CommandResult::Failed(WriteFailed(session));
    CommandResult result = Ok(session, "_OK");
    // Reports the state the switch returned, not the word the user typed.
    result.json["auto_mode"] = switched.nowOn ? "on" : "off";
    return result;
}

using StorageFunction = CommandResult (*)(CliSession&, std::size_t, const StorageArguments&);

// The arguments are captured by reference, so the command reads them when it runs, after parsing
// has filled them. A copy would freeze the defaults. The struct must therefore outlive the
// function, which is why it comes from the registry and not from a local variable.
CommandFunction Bind(StorageFunction function, const StorageArguments& args) {
    return [function, &args](CliSession& session, std::size_t mark) { return function(session, mark, args); };
}

} // namespace

void RegisterStorageCommands(CommandRegistry& registry) {
    StorageArguments& args = registry.Arguments<StorageArguments>();
    // The two specs are built once and reused by list, download, print and delete, so --flash and
    // --as write to the same fields whichever command is called.
    const OptionSpec flash = Flag("--flash", "Flash instead of RAM", &args.flash);
    const OptionSpec as =
        Option("--as", "picture (default), template or auto (automatic template)", &args.as, "KIND");
    registry.AddGroup({"storage", "Pictures, templates and automatic templates in the printer's storage"});
    registry.Add({{"storage", "list"},
                  "List the files of RAM (or flash): {\"files\":[{\"name\",\"size\"}...],\"free\",\"total\"}",
                  {flash, as},
                  Bind(List, args)});
    registry.Add(
        {{"storage", "download"},
         "Download a picture (.bmp .jpg .png .gif) or a template file: {\"name\",\"bytes\",\"blocks\",...}",
         {Positional("FILE", "The file to download", &args.name, true), flash, as,
          Option("--scale", "Picture scale: 1.0, 1.5, 2.0, 2.5 or 3.0 (default 1.0)", &args.scale, "F"),
          Option("--ppl", "Command set of a template: ZPL (default), DPL, EPL or TSPL", &args.ppl, "SET")},
         Bind(Download, args)});
    registry.Add(
        {{"storage", "print"},
         "Print a stored picture or template (automatic templates: all of them)",
         {Positional("NAME", "The name as listed", &args.name, true), flash, as,
          Option("--width", "Print width in mm, emulated languages (default 100)", &args.width, "MM"),
          Option("--height", "Print height in mm, emulated languages (default 80)", &args.height, "MM"),
          Option("--column", "Column offset, emulated languages (default 0)", &args.column, "N"),
          Option("--row", "Row offset, emulated languages (default 0)", &args.row, "N"),
          Option("--position", "Picture start position of the compact storage manager (default 0)",
                 &args.position, "N")},
         Bind(Print, args)});
    // NAME is optional here, unlike in download and print, because --all can stand in its place;
    // Delete itself enforces that exactly one is given.
    registry.Add({{"storage", "delete"},
                  "Delete a stored file, or every file of the list with --all (asks first: --yes)",
                  {Positional("NAME", "The name as listed", &args.name, false), flash, as,
                   Flag("--all", "Delete every file of the list", &args.all)},
                  Bind(Delete, args)});
    registry.Add({{"storage", "auto-mode"},
                  "Switch the automatic-label mode on or off (the printer restarts)",
                  {Positional("MODE", "on or off", &args.mode, true)},
                  Bind(AutoMode, args)});
}

} // namespace vorn::cli
