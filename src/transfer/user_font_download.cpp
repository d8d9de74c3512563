/*
 * Sends a font file to the printer one block at a time without holding up the caller for the whole
 * transfer. Start checks the file, opens the TSPL port and gets the printer's OK before it builds
 * the block sender. Step then alternates between writing a block and reading its reply, with
 * awaitingReply_ telling which half is due. While running_ is set the port counts as open, and
 * each way a transfer ends goes through closePort.
 */
#include "transfer/user_font_download.h"

#include "platform/paths.h"
#include "protocol/frames.h"
#include "protocol/link_io.h"
#include "transfer/storage_exchange.h"
#include "transfer/transfer_messages.h"

#include <array>

namespace vorn {
namespace {

/// The timer's interval between steps.
constexpr int kStepIntervalMs = 10;
constexpr int kStartReplyWaitMs = 100;

} // namespace

bool CheckUserFontSize(std::uintmax_t size, Prompter& prompter, const TextSource& texts) {
    // The limit itself is refused: 3133440 bytes, which is 3060 times 1024, is the largest size
    // taken.
    if (size < kUserFontLimit)
        return true;
    ShowErrorKey(prompter, texts, "_Err_FileToBig");
    return false;
}

UserFontDownload::UserFontDownload(PrinterSelection& selection) : selection_(selection) {}

UserFontDownload::~UserFontDownload() {
    if (running_)
        closePort();
}

void UserFontDownload::closePort() {
    CloseTsplPort(selection_.App().Link());
}

bool UserFontDownload::Start(const std::string& path, std::string_view encoding) {
    AppState& app = selection_.App();
    PrinterLink& link = app.Link();
    const TextSource& texts = app.Texts();
    Prompter& prompter = app.prompter();
    if (path.empty())
        return false;
    if (!IsRegularFile(path)) {
        ShowErrorKey(prompter, texts, "_Err_FileNotExist");
        return false;
    }
    const paths::FileContents file = paths::readFile(path, kUserFontLimit);
    // The size can be refused by the reader or by CheckUserFontSize. The latter shows its own
    // message, so the box below is kept to TooLarge and the user sees one message, not two.
    if (file.status == paths::ReadStatus::TooLarge ||
        (file.status == paths::ReadStatus::Ok && !CheckUserFontSize(file.bytes.size(), prompter, texts))) {
        if (file.status == paths::ReadStatus::TooLarge)
            ShowErrorKey(prompter, texts, "_Err_FileToBig");
        return false;
    }
    if (file.status != paths::ReadStatus::Ok || file.bytes.empty()) {
        ShowErrorKey(prompter, texts, "_Err_FileNotExist");
        return false;
    }
    const int created = link.CreateTsplPrinterObject(app.CurrentMapModel);
    if (created != SdkOk)
        prompter.error(texts.textOf("_MSG_Title_Error"),
                       ErrorTextWithCode(texts, "_Err_CreatePrinter", created));
    const int opened = OpenTsplPort(link);
    if (!OpenSucceeded(opened)) {
        prompter.error(texts.textOf("_MSG_Title_Error"), ErrorTextWithCode(texts, "_Err_OpenPort", opened));
        return false;
    }
    file_.assign(file.bytes.begin(), file.bytes.end());
    ProtocolContext ctx = MakeProtocolContext(app);
    std::array<std::uint8_t, 2> ok{};
    std::uint32_t count = 0;
    const bool written = WriteFrame(ctx, BuildDoWithValueFrame("\"userfont_download\"", LowerAscii(encoding),
                                                               ctx.codePage)) == SdkOk;
    if (written) {
        link.clock().sleepMs(kStartReplyWaitMs);
        link.ReadPortRetry(ok.data(), static_cast<std::uint32_t>(ok.size()), count, 2, 100);
    }
    if (!written || count != 2 || ok[0] != 'O' || ok[1] != 'K') {
        ShowErrorKey(prompter, texts, "FormDownloadFont_ErrIO");
        // running_ is still false here, so Stop and the destructor would leave the port open; this
        // path has to close it itself.
        closePort();
        return false;
    }
    // The sender is replaced only after the OK, so after a failed start Blocks and Sent still
    // report the previous download.
    sender_ = std::make_unique<BlockSender>(link, file_, kUserFontPacing);
    running_ = true;
    awaitingReply_ = false;
    return true;
}

UserFontStep UserFontDownload::Step() {
    AppState& app = selection_.App();
    const TextSource& texts = app.Texts();
    Prompter& prompter = app.prompter();
    UserFontStep step;
    if (!running_ || !sender_)
        return step;
    // The write and its reply are separate calls, so the driver's timer spends the pause between
    // them. A file of two blocks takes four steps: write, reply, write, reply.
    if (!awaitingReply_) {
        if (!sender_->WriteNext()) {
            ShowErrorKey(prompter, texts, "FormDownloadFont_ErrIO");
            Stop();
            return step;
        }
        awaitingReply_ = true;
        step.next = UserFontStep::Next::Again;
        step.delayMs = sender_->PauseAfterWrite();
        return step;
    }
    awaitingReply_ = false;
    const ReplyCheck check = sender_->ReadReply();
    if (check != ReplyCheck::Accepted) {
        ShowErrorKey(prompter, texts,
                     check == ReplyCheck::BadChecksum ? "_Err_CheckSum" : "FormDownloadFont_ErrIO");
        Stop();
        return step;
    }
    if (!sender_->Done()) {
        step.next = UserFontStep::Next::Again;
        step.delayMs = kStepIntervalMs;
        return step;
    }
    // The port is closed before the success box, so it is not held while the user reads.
    Stop();
    ShowInfoKey(prompter, texts, "_DownloadSuccess");
    step.next = UserFontStep::Next::Finished;
    return step;
}

// The first call after a start closes the port and later ones return at once. sender_ is kept, so
// the progress text still tells how far the transfer got.
void UserFontDownload::Stop() {
    if (!running_)
        return;
    running_ = false;
    awaitingReply_ = false;
    closePort();
}

std::string UserFontDownload::ProgressText() const {
    std::string text = selection_.App().Texts().textOf("FormDownloadFont_lblProgressInfo");
    text = ReplaceAll(std::move(text), "{1}", std::to_string(Blocks()));
    return ReplaceAll(std::move(text), "{2}", std::to_string(Sent()));
}

} // namespace vorn
