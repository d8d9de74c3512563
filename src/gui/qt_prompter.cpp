/*
 * Shows message boxes and text questions for callers on whichever thread they run. The public
 * methods go through show or askText, which use OnGuiThread to carry the call to the GUI thread;
 * showHere and askTextHere then build the actual dialog there. The caller is blocked until the
 * user answers, so its string arguments can be passed by reference. The GUI thread must keep
 * processing events meanwhile: if it waited for the calling worker, neither could go on.
 */
#include "gui/qt_prompter.h"

#include "platform/text_source.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>
#include <functional>

namespace vorn {

namespace {

/// Runs `call` on the GUI thread and returns its result. A printer exchange runs on a worker thread
/// and may show a message or ask a question: widgets live on the GUI thread only, so the box is shown
/// there while the worker waits for the answer.
template <class R> R OnGuiThread(const std::function<R()>& call) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to one's own thread would deadlock, so on the GUI thread the call is
    // made directly.
    if (app == nullptr || QThread::currentThread() == app->thread())
        return call();
    // The lambda may write to this local because the caller stays blocked until it has run. R must
    // be default-constructible; an undelivered call would yield 0 or nullopt, which the callers do
    // not take for consent.
    R result{};
    QMetaObject::invokeMethod(
        app, [&result, &call] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

int QtPrompter::show(int icon, const std::string& caption, const std::string& text, bool question) {
    return OnGuiThread<int>([&] { return showHere(icon, caption, text, question); });
}

int QtPrompter::showHere(int icon, const std::string& caption, const std::string& text, bool question) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, parent_);
    box.setObjectName("vornMessageBox");
    // Enter, Escape and closing the box all count as Cancel; only choosing OK confirms.
    if (question) {
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // Without a text source, or with an empty text, a button keeps Qt's own label. Relabelling
    // does not change the value exec returns.
    if (texts_) {
        const std::string ok = texts_->textOf("_OK");
        const std::string cancel = texts_->textOf("_Cancel");
        if (!ok.empty())
            box.button(QMessageBox::Ok)->setText(QString::fromStdString(ok));
        if (question && !cancel.empty())
            box.button(QMessageBox::Cancel)->setText(QString::fromStdString(cancel));
    }
    return box.exec();
}

void QtPrompter::information(const std::string& caption, const std::string& text) {
    show(QMessageBox::Information, caption, text, false);
}

void QtPrompter::error(const std::string& caption, const std::string& text) {
    show(QMessageBox::Critical, caption, text, false);
}

void QtPrompter::warning(const std::string& caption, const std::string& text) {
    show(QMessageBox::Warning, caption, text, false);
}

bool QtPrompter::confirm(const std::string& caption, const std::string& text) {
    return show(QMessageBox::Question, caption, text, true) == QMessageBox::Ok;
}

std::optional<std::string> QtPrompter::askText(const std::string& caption, const std::string& prompt,
                                               const std::string& initial) {
    return OnGuiThread<std::optional<std::string>>([&] { return askTextHere(caption, prompt, initial); });
}

std::optional<std::string> QtPrompter::askTextHere(const std::string& caption, const std::string& prompt,
                                                   const std::string& initial) {
    // `ok` tells a cancelled dialog (nullopt) from an accepted empty answer (an empty string).
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent_, QString::fromStdString(caption), QString::fromStdString(prompt),
                              QLineEdit::Normal, QString::fromStdString(initial), &ok);
    if (!ok)
        return std::nullopt;
    return answer.toStdString();
}

} // namespace vorn
