/*
 * Shows a text in a modal box with an OK and a Cancel button. The constructor creates and connects
 * the widgets but does not place them: resizeEvent does that for every window size. ShowText fills
 * the memo and blocks until the box is closed.
 */
#include "gui/form_msg_box.h"

#include "app/holders.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace vorn {

namespace {
constexpr int kClientWidth = 380;
constexpr int kClientHeight = 75;
constexpr int kPanelHeight = 41;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 64;
} // namespace

// Centres the pair with a fixed gap. For a width of 380 and buttons of 75, OK starts at (380 - 150
// - 64) / 2 = 83 and Cancel at 222, which leaves 83 on the right as well.
MsgBoxButtonLefts MsgBoxButtonPositions(int clientWidth, int buttonWidth) {
    const int ok = (clientWidth - 2 * buttonWidth - kButtonGap) / 2;
    return {ok, ok + buttonWidth + kButtonGap};
}

TfrmFormMsgBox::TfrmFormMsgBox(const TConstLangV& texts, QWidget* parent) : QDialog(parent) {
    setObjectName("frmFormMsgBox");
    setModal(true);
    setWindowTitle(QString::fromStdString(texts.MsgTitle()));

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("memMsg");
    memo_->setReadOnly(true);
    memo_->setFrameShape(QFrame::NoFrame);
    QPalette palette = memo_->palette();
    // Paints the memo's background in the button colour, so the read-only text does not look like
    // an input field.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    memo_->setPalette(palette);

    panel_ = new QWidget(this);
    panel_->setObjectName("pnlButtons");
    btnOK_ = new QPushButton(QString::fromStdString(texts.OkText()), panel_);
    btnOK_->setObjectName("btnOK");
    btnCancel_ = new QPushButton(QString::fromStdString(texts.CancelText()), panel_);
    btnCancel_->setObjectName("btnCancel");
    for (QPushButton* b : {btnOK_, btnCancel_})
        b->setFixedSize(kButtonWidth, kButtonHeight);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    resize(kClientWidth, kClientHeight);
    // Needs the size set just above, since half of it is subtracted. Without a screen the position
    // is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmFormMsgBox::SetText(const QString& text) {
    memo_->setPlainText(text);
}

void TfrmFormMsgBox::ShowText(const QString& text) {
    SetText(text);
    exec();
}

void TfrmFormMsgBox::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The panel keeps its 41 pixels and the memo takes the rest, 34 at a height of 75. Below 41
    // the memo shrinks to 0 instead of going negative.
    memo_->setGeometry(0, 0, w, std::max(0, h - kPanelHeight));
    panel_->setGeometry(0, std::max(0, h - kPanelHeight), w, kPanelHeight);
    const auto lefts = MsgBoxButtonPositions(w, btnOK_->width());
    const int top = (kPanelHeight - kButtonHeight) / 2;
    btnOK_->move(lefts.ok, top);
    btnCancel_->move(lefts.cancel, top);
}

} // namespace vorn
