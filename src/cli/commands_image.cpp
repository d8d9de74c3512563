// vornctl image convert: a picture file to one of the byte images the printers store, without a
// printer, by the same conversion and packing as the storage manager.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "platform/paths.h"
#include "protocol/frames.h"
#include "transfer/image_packing.h"
#include "transfer/picture_conversion.h"

namespace vorn::cli {
namespace {

// Converts one picture file into a printer byte image on disk, with no printer selected at any
// point. Convert checks the options, has the picture turned into a black-and-white working file,
// loads that file back and packs it in the chosen format. The session supplies the working file's
// path, the code page for names, the texts and the prompter, whose recorded errors
// ConversionFailure turns into the command's failure. The output is written only after packing has
// succeeded, and the optional preview after that.
struct ImageArguments {
    std::string in;
    std::string out;
    std::string format;
    std::string scale = "1.0";
    std::string dpi = "203";
    std::string preview;
};

// Only '/' separates: "a/b.png" gives "b.png", and a path without a slash comes back unchanged.
std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return paths::replaceFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

/// A picture that could not be converted: nothing was sent anywhere, so it is bad input (exit 2),
/// named by the first message the conversion showed.
Failure ConversionFailure(CliSession& session, std::size_t mark, const std::string& travelling) {
    // Built in layers, each overriding the one before: the general "_E_IC" failure, then the first
    // error shown since `mark`, then the text passed in.
    Failure failure = TextFailure(session.Texts(), "_E_IC");
    failure.exit = ExitCode::Usage;
    if (auto shown = session.Prompter().FirstErrorSince(mark)) {
        failure = FailureFromShownError(*shown, session.Texts());
        // Set again because the line above replaced the whole failure, including its exit code.
        failure.exit = ExitCode::Usage;
    }
    if (!travelling.empty()) {
        failure.text = travelling;
        // Convert has already passed this same text to the prompter, so it is marked as shown.
        failure.shown = true;
    }
    return failure;
}

// Option checks come first, so a wrong option ends the command before the working file is touched.
CommandResult Convert(CliSession& session, std::size_t mark, const ImageArguments& args) {
    const TextSource& texts = session.Texts();
    const auto factor = ScaleFactorOf(args.scale);
    if (!factor)
        return CommandResult::Failed(
            UsageFailure("--scale \"" + args.scale + "\" is not one of 1.0, 1.5, 2.0, 2.5, 3.0"));
    // Zero is refused separately, so a resolution accepted here is at least 1; 2400 is the bound
    // given to both the parser and the error message.
    const auto dpi = ParseNumber(args.dpi, 2400);
    if (!dpi || *dpi == 0)
        return CommandResult::Failed(BadNumber("--dpi", args.dpi, 2400));
    // The packing below relies on this check: its last branch treats whatever is not zpl as dpl.
    if (args.format != "bitmap" && args.format != "bmp" && args.format != "zpl" && args.format != "dpl")
        return CommandResult::Failed(UsageFailure("--format is bitmap, bmp, zpl or dpl"));
    if (args.out.empty())
        return CommandResult::Failed(UsageFailure("--out FILE is needed"));
    if (!paths::fileStamp(args.in))
        return CommandResult::Failed(MissingFile(texts, args.in));

    AppState& app = session.App();
    Prompter& prompter = session.Prompter();
    // The result goes to the session's picture working file, and the later steps read it from
    // there rather than from the input.
    const ConversionResult converted =
        ConvertPictureToMono(args.in, *factor, app.PictureWorkFile(), prompter, texts);
    if (!converted.ok) {
        // An empty message means there is no text to pass on here; ConversionFailure then looks
        // for an error the conversion showed itself.
        if (!converted.errorMessage.empty())
            prompter.error(texts.textOf("_MSG_Title_Error"), converted.errorMessage);
        return CommandResult::Failed(ConversionFailure(session, mark, converted.errorMessage));
    }
    // The resolution serves only this check: it sets the greatest width in dots and does not
    // resize the picture.
    if (!CheckMonoWidth(app.PictureWorkFile(), MaxDotsForDpi(static_cast<int>(*dpi)), prompter, texts))
        return CommandResult::Failed(ConversionFailure(session, mark, ""));
    // Packed from the working bitmap as it is on disk, as every packing of the storage manager is.
    const auto bitmap = LoadWorkingBitmap(app.PictureWorkFile());
    if (!bitmap)
        return CommandResult::Failed(MissingFile(texts, app.PictureWorkFile()));

    // The name stored inside zpl and dpl images comes from the input file, not from --out.
    const std::string chosen = FileNameOf(args.in);
    const int codePage = session.Context().codePage;
    // Gives the name's bytes in the session's code page, or nothing if it cannot be converted,
    // which fails the command instead of storing an altered name.
    auto ansi = [&](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
        const auto converted = ToCodePage(name, codePage);
        if (!converted)
            return std::nullopt;
        return std::vector<std::uint8_t>(converted->begin(), converted->end());
    };
    std::vector<std::uint8_t> bytes;
    if (args.format == "bitmap") {
        bytes = PackPrinterBitmap(*bitmap);
    } else if (args.format == "bmp") {
        // Rows are packed first because the header needs their byte count; the file is then the
        // header followed by the rows.
        const std::vector<std::uint8_t> rows = PackTsplBmp(*bitmap);
        std::array<std::uint8_t, kTsplBmpHeaderSize> header{};
        BMPHeaderbyte(static_cast<std::uint32_t>(rows.size()), bitmap->width, bitmap->height,
                      static_cast<std::uint32_t>(kTsplBmpHeaderSize), header);
        bytes.assign(header.begin(), header.end());
        bytes.insert(bytes.end(), rows.begin(), rows.end());
    } else {
        // Runs for zpl and dpl only, so a name that does not convert never stops the bitmap and
        // bmp formats.
        const auto name = ansi(args.format == "zpl" ? ZplPictureName(chosen) : DplPictureName(chosen));
        if (!name)
            return CommandResult::Failed(UsageFailure(texts.textOf("msgASCIIFileName")));
        if (args.format == "zpl") {
            bytes = PackZplGraphic(*bitmap, *name);
        } else {
            // DPL stores the picture file itself; only a BMP is what its command announces.
            if (PictureFormatOfPath(args.in) != PictureFormat::Bmp)
                return CommandResult::Failed(
                    UsageFailure(texts.textOf("_E_IC") + " (--format dpl takes a .bmp file)"));
            // For dpl the bytes come from the input file and not from the working bitmap, so
            // --scale affects the width check, the preview and the reported size but not the
            // stored picture.
            const paths::FileContents source = paths::readFile(args.in, kMaxPictureFileBytes);
            if (source.status != paths::ReadStatus::Ok)
                return CommandResult::Failed(MissingFile(texts, args.in));
            // There is no printer to ask for its control codes, so the standard set is chosen by
            // name with an empty reply.
            bytes = PackDplImage(
                std::span(reinterpret_cast<const std::uint8_t*>(source.bytes.data()), source.bytes.size()),
                *name, DplControlCodesFromReply("standard", {}));
        }
    }
    if (!WriteWhole(args.out, bytes))
        return CommandResult::Failed(UsageFailure("cannot write " + args.out));
    // The main output is already on disk here, so a preview that cannot be written fails the
    // command but leaves that file in place.
    if (!args.preview.empty() && !WriteWhole(args.preview, EncodeMonoPng(*bitmap)))
        return CommandResult::Failed(UsageFailure("cannot write " + args.preview));

    CommandResult result;
    // Width and height are those of the converted bitmap, after scaling; "bytes" is the length of
    // the file written to --out.
    result.json = {{"width", bitmap->width}, {"height", bitmap->height}, {"bytes", bytes.size()}};
    result.lines.push_back(std::to_string(bitmap->width) + " x " + std::to_string(bitmap->height) + ", " +
                           std::to_string(bytes.size()) + " bytes");
    return result;
}

} // namespace

void RegisterImageCommands(CommandRegistry& registry) {
    // The option targets and the handler's capture point into this object, so it belongs to the
    // registry and outlives this function.
    ImageArguments& args = registry.Arguments<ImageArguments>();
    registry.AddGroup({"image", "Convert pictures to the byte images printers store (no printer needed)"});
    // --format and --out have no default and are not marked as required here; Convert refuses them
    // when they are empty.
    registry.Add(
        {{"image", "convert"},
         "Convert a picture (.bmp .jpg .png .gif) to a printer byte image: {\"width\",\"height\",\"bytes\"}",
         {Positional("IN", "The picture file", &args.in, true),
          Option("--out", "Where the byte image goes", &args.out, "FILE"),
          Option("--format",
                 "bitmap (key-value printer bitmap), bmp (TSPL BMP file), zpl (~DG graphic), dpl (DPL "
                 "image download, standard control codes; a .bmp input)",
                 &args.format, "FORMAT"),
          Option("--scale", "Scale factor: 1.0, 1.5, 2.0, 2.5 or 3.0 (default 1.0)", &args.scale, "F"),
          Option("--dpi", "The printer's resolution for the width check (default 203)", &args.dpi, "N"),
          Option("--preview", "Also write the black-and-white picture as a PNG", &args.preview, "PNG")},
         [&args](CliSession& session, std::size_t mark) { return Convert(session, mark, args); }});
}

} // namespace vorn::cli
