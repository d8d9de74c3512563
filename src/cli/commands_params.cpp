// vornctl params read / params write: the 256-byte parameter block.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "platform/paths.h"
#include "protocol/hex_text.h"
#include "protocol/param_block.h"
#include "protocol/param_block_transport.h"

#include <algorithm>
#include <span>

namespace vorn::cli {
namespace {

/// Bigger than any block file, so an oversized file is told apart from a short one.
constexpr std::size_t kMaxBlockFileBytes = 4096;

struct ParamBlockArguments {
    std::string out;       ///< params read --out
    std::string blockFile; ///< params write FILE
};

/// The block travels in the printer's command language (5A 5A 5A ... for TSPL, 12 62 / 12 63
/// otherwise): the language is settled first, as the main window does before a tool.
std::optional<Failure> PrepareBlockExchange(CliSession& session, std::size_t mark) {
    SimpleActionResult prepared;
    return PrepareTool(session, mark, prepared);
}

CommandResult ParamsRead(CliSession& session, std::size_t mark, const ParamBlockArguments& args) {
    if (auto failure = PrepareBlockExchange(session, mark))
        return CommandResult::Failed(*failure);
    ProtocolContext ctx = session.Context();
    ParamBlock block{};
    const ParamBlockReadResult read = ReadParamBlock(ctx, block);
    if (!read.ok()) {
        if (read.code != 0)
            return CommandResult::Failed(CodeFailure(session.Texts(), read.key, read.code));
        return CommandResult::Failed(Failure{ExitCode::Failed, read.key, read.text, std::nullopt, false});
    }
    if (!args.out.empty()) {
        const std::string bytes(block.begin(), block.end());
        if (!paths::replaceFileAtomically(args.out, bytes)) {
            Failure failure = TextFailure(session.Texts(), "_Err_WriteData");
            failure.text += " " + args.out;
            return CommandResult::Failed(failure);
        }
    }
    CommandResult result;
    result.json["block_hex"] = BytesToHexWords(block);
    result.lines.push_back(BytesToHexWords(block));
    return result;
}

CommandResult ParamsWrite(CliSession& session, std::size_t mark, const ParamBlockArguments& args) {
    const auto file = paths::readFile(args.blockFile, kMaxBlockFileBytes);
    if (file.status == paths::ReadStatus::Missing)
        return CommandResult::Failed(MissingFile(session.Texts(), args.blockFile));
    const auto bytes = file.status == paths::ReadStatus::Ok ? ParamBlockFromFile(file.bytes) : std::nullopt;
    if (!bytes)
        return CommandResult::Failed(
            UsageFailure(args.blockFile +
                         " is not a parameter block: 256 bytes, or their hexadecimal text as `params read` "
                         "prints it"));
    ParamBlock block{};
    std::copy(bytes->begin(), bytes->end(), block.begin());
    // Only the sum is recomputed: a file whose first byte is not the block marker was never read
    // from a printer, and sending it would overwrite every parameter with unrelated bytes.
    if (block[0] != kParamBlockMarker)
        return CommandResult::Failed(UsageFailure(args.blockFile +
                                                  " is not a parameter block: its first byte is " +
                                                  BytesToHex(std::span(block).first(1)) + ", not 78"));
    if (auto failure = PrepareBlockExchange(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    if (!WriteParamBlock(ctx, block))
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_ParaSet_OK");
}

} // namespace

void RegisterParamBlockCommands(CommandRegistry& registry) {
    ParamBlockArguments& args = registry.Arguments<ParamBlockArguments>();
    registry.AddGroup({"params", "Read or write the 256-byte parameter block"});
    registry.Add(
        {{"params", "read"},
         "Read the block: {\"block_hex\":\"78 ...\"}",
         {Option("--out", "Also store the 256 bytes in FILE", &args.out, "FILE")},
         [&args](CliSession& session, std::size_t mark) { return ParamsRead(session, mark, args); }});
    registry.Add(
        {{"params", "write"},
         "Write a block from FILE (256 bytes, or the hexadecimal text params read prints); the sum "
         "is recomputed",
         {Positional("FILE", "The block file", &args.blockFile, true)},
         [&args](CliSession& session, std::size_t mark) { return ParamsWrite(session, mark, args); }});
}

} // namespace vorn::cli
