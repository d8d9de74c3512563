// vornctl params read / params write: the 256-byte parameter block.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "platform/paths.h"
#include "protocol/hex_text.h"
#include "protocol/param_block.h"
#include "protocol/param_block_transport.h"
#include "protocol/secret_keys.h"

#include <algorithm>
#include <span>

namespace vorn::cli {
namespace {

/// Bigger than any block file, so an oversized file is told apart from a short one.
constexpr std::size_t kMaxBlockFileBytes = 4096;

struct ParamBlockArguments {
    std::string out;          ///< params read --out
    bool showSecrets = false; ///< params read --show-secrets
    std::string blockFile;    ///< params write FILE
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
        // The file is the block to write back, password included: only its owner may read it.
        const std::string bytes(block.begin(), block.end());
        if (!paths::replaceFileAtomically(args.out, bytes, 0600)) {
            Failure failure = TextFailure(session.Texts(), "_Err_WriteData");
            failure.text += " " + args.out;
            return CommandResult::Failed(failure);
        }
    }
    std::string hex = BytesToHexWords(block);
    if (!args.showSecrets)
        MaskParamBlockSecretHex(hex);
    CommandResult result;
    result.json["block_hex"] = hex;
    result.lines.push_back(hex);
    return result;
}

CommandResult ParamsWrite(CliSession& session, std::size_t mark, const ParamBlockArguments& args) {
    const auto file = paths::readFile(args.blockFile, kMaxBlockFileBytes);
    if (file.status == paths::ReadStatus::Missing)
        return CommandResult::Failed(MissingFile(session.Texts(), args.blockFile));
    const auto bytes = file.status == paths::ReadStatus::Ok ? ParamBlockFromFile(file.bytes) : std::nullopt;
    if (!bytes && file.status == paths::ReadStatus::Ok && file.bytes.find("**") != std::string::npos)
        return CommandResult::Failed(UsageFailure(
            args.blockFile + " holds masked password bytes (**): take the block from `params read "
                             "--out FILE` or `params read --show-secrets`"));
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
         "Read the block: {\"block_hex\":\"78 ...\"}; the Bluetooth password bytes show as ** unless "
         "--show-secrets is given",
         {Option("--out", "Also store the 256 bytes in FILE, password included (readable by its owner only)",
                 &args.out, "FILE"),
          Flag("--show-secrets", "Show the Bluetooth password bytes instead of **", &args.showSecrets)},
         [&args](CliSession& session, std::size_t mark) { return ParamsRead(session, mark, args); }});
    registry.Add(
        {{"params", "write"},
         "Write a block from FILE (256 bytes, or the hexadecimal text params read prints); the sum "
         "is recomputed",
         {Positional("FILE", "The block file", &args.blockFile, true)},
         [&args](CliSession& session, std::size_t mark) { return ParamsWrite(session, mark, args); }});
}

} // namespace vorn::cli
