#pragma once
// Reading and writing the 256-byte parameter block through the TSPL object, whatever the printer's
// language (the read and write commands differ by language). Each call opens and closes the port.

#include "protocol/context.h"
#include "protocol/param_block.h"

#include <string>

namespace vorn {

/// The outcome of ReadParamBlock: "OK", or the language key of the failure ("_Err_OpenPort",
/// "_Err_WriteData", "_Err_ReadData", "_Err_CheckSum") with its text.
struct ParamBlockReadResult {
    std::string key;
    /// "OK", or the text of `key` in the current language.
    std::string text;
    /// SDK result of a failed open or write (0 otherwise).
    int code = 0;
    bool ok() const { return key == "OK"; }
};

/// Sends the read command of the current language, waits 200 ms, reads 256 bytes (two attempts 100 ms
/// apart), completes a short block whose sum bytes are still zero with a second read, and checks the
/// marker and the sum. Fills `block` only when all is right. Shows no message.
ParamBlockReadResult ReadParamBlock(ProtocolContext& ctx, ParamBlock& block);

/// Stores the sum into bytes 254 and 255 of `block`, sends the write header of the current language,
/// waits 20 ms and sends the block. True on success. A failed open shows its error box; other failures
/// only answer false. A failed header write ends the exchange before the block is sent.
bool WriteParamBlock(ProtocolContext& ctx, ParamBlock& block);

} // namespace vorn
