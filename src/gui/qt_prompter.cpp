#include "gui/qt_prompter.h"

#include "platform/text_source.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>

namespace vorn {

int QtPrompter::show(int icon, const std::string& caption, const std::string& text, bool question) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, parent_);
    box.setObjectName("vornMessageBox");
    if (question) {
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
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
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent_, QString::fromStdString(caption), QString::fromStdString(prompt),
                              QLineEdit::Normal, QString::fromStdString(initial), &ok);
    if (!ok)
        return std::nullopt;
    return answer.toStdString();
}

} // namespace vorn
