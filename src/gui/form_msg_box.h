#pragma once
// TfrmFormMsgBox: the small message box window that shows one text with OK and Cancel. Its caption
// and button texts come from the text holder (TConstLangV), which settles its own language.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vorn {

class TConstLangV;

/// Left edges of OK and Cancel for a client width: both buttons centred with a 64-pixel gap.
struct MsgBoxButtonLefts {
    int ok;
    int cancel;
};
MsgBoxButtonLefts MsgBoxButtonPositions(int clientWidth, int buttonWidth);

class TfrmFormMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFormMsgBox(const TConstLangV& texts, QWidget* parent = nullptr);

    /// Shows `text` modally; both buttons just close the window.
    void ShowText(const QString& text);
    /// Sets the text without showing the window.
    void SetText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPlainTextEdit* memo_;
    QWidget* panel_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};

} // namespace vorn
