#pragma once
// Starting an external program (the separate firmware update tool) by its path, without a shell:
// the arguments reach the program exactly as given, so nothing in a file name or a value can turn
// into a command.

#include <string>
#include <vector>

namespace vorn::process {

enum class StartError {
    None,
    NotFound,      ///< no file at the path (or its interpreter is missing)
    NotExecutable, ///< a folder, a file without execute permission, or not a program
    Failed,        ///< the system refused for another reason (see message)
};

struct ProcessResult {
    StartError error = StartError::None;
    int pid = -1;        ///< of the started program
    bool waited = false; ///< the call waited for the end of the program
    bool exited = false; ///< waited, and the program ended by itself (not by a signal)
    int exitCode = -1;   ///< when exited
    int signal = 0;      ///< when it was ended by a signal
    std::string message; ///< what failed, for the log and the error box
    bool started() const { return error == StartError::None; }
};

/// Where the started program's standard output goes.
enum class ChildOutput {
    Inherit,  ///< our standard output
    ToStderr, ///< our standard error (a tool's chatter must not mix with a result on stdout)
};

/// Starts the program at `path` (a file path; no search along PATH) with `args` as its arguments.
/// With `wait`, blocks until the program ends and reports how it ended; without, returns at once
/// and the program is reaped in the background when it ends. The program gets our environment and
/// no open file of ours except standard input, output and error.
ProcessResult startProgram(const std::string& path, const std::vector<std::string>& args, bool wait = false,
                           ChildOutput output = ChildOutput::Inherit);

} // namespace vorn::process
