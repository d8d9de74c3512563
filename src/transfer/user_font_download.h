#pragma once
// The user-font download: one font library for a character encoding (GBK, BIG5, JIS, EUC, ASCII) sent
// in TransferBlocks (fill FF) through the TSPL printer object. It is a step machine: the window's
// timer (or vornctl's loop) runs one step at a time and is told when to run the next, so no step waits
// longer than the pause the transfer itself mandates.

#include "app/printer_selection.h"
#include "transfer/block_sender.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

/// The encodings of `cmbFontID`, in order ("GBK" first, the default).
inline constexpr std::array<std::string_view, 5> kUserFontEncodings{"GBK", "BIG5", "JIS", "EUC", "ASCII"};
/// A user-font file must be smaller than this (at most 3060 KB).
inline constexpr std::size_t kUserFontLimit = 3133441;

/// True when a file of `size` bytes is taken; otherwise "_Err_FileToBig" is shown and false returned.
bool CheckUserFontSize(std::uintmax_t size, Prompter& prompter, const TextSource& texts);

/// What one step asks of its driver.
struct UserFontStep {
    enum class Next {
        Again,    ///< run the next step after `delayMs`
        Finished, ///< every block was accepted ("_DownloadSuccess" shown)
        Failed,   ///< the transfer ended with its message
    };
    Next next = Next::Failed;
    int delayMs = 0;
};

class UserFontDownload {
public:
    explicit UserFontDownload(PrinterSelection& selection);
    ~UserFontDownload();

    /// The start of a download: the file (missing: "_Err_FileNotExist"; too large: "_Err_FileToBig"),
    /// the TSPL printer object for CurrentMapModel (a failure is shown and the start goes on), the TSPL
    /// port ("_Err_OpenPort" when it does not open), do "userfont_download" with the encoding in lower
    /// case, and its 2-byte "OK" ("FormDownloadFont_ErrIO" otherwise). False when it did not start; the
    /// port is closed again then. An empty path does nothing.
    bool Start(const std::string& path, std::string_view encoding);
    /// One step: the next block written (then the pause), or the reply to it read and checked. Every
    /// failure shows its message and closes the port.
    UserFontStep Step();
    /// Stops a running download and closes the port (the cancel button, the close button).
    void Stop();

    bool Running() const { return running_; }
    int Blocks() const { return static_cast<int>(sender_ ? sender_->Blocks() : 0); }
    int Sent() const { return static_cast<int>(sender_ ? sender_->Written() : 0); }
    /// "FormDownloadFont_lblProgressInfo" with "{1}" the total KB and "{2}" the blocks sent.
    std::string ProgressText() const;

private:
    void closePort();

    PrinterSelection& selection_;
    std::vector<std::uint8_t> file_;
    std::unique_ptr<BlockSender> sender_;
    bool running_ = false;
    bool awaitingReply_ = false;
};

} // namespace vorn
