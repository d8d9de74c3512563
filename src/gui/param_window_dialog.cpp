/*
 * Builds a settings window from the pages, groups and rows that a ParamWindow core describes, and
 * keeps widgets and core in step. An edit goes from a widget's signal through Edited into the
 * core, and Refresh then writes the whole model back to the widgets. The widgets are made once, in
 * the constructor; the first show sets texts, values and sizes, in that order, and then starts the
 * read from the printer. Reading and writing run on the runner, whose result handlers update the
 * window. The flags readDone_ and refreshing_, with the runner's Busy(), decide when Set is
 * offered and when edits count.
 */
#include "gui/param_window_dialog.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/qt_text.h"
#include "paramset/settings_file.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>
#include <algorithm>

namespace vorn {
namespace {

constexpr int kMargin = 8;
constexpr int kGroupTop = 24;   // below the group's title
constexpr int kGroupInset = 10; // left and right inside a group
constexpr int kColumnGap = 8;   // label to input, input to note
constexpr int kRowHeight = 24;
constexpr int kButtonHeight = 28;
/// A failed read closes the window after this long, so the message is seen first.
constexpr int kCloseAfterFailedReadMs = 100;
/// The status text after a read stays this long.
constexpr int kStatusShownMs = 5000;
/// Settings files are a few hundred bytes; anything much larger is no settings file.
constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

/// The key filter of a field, as the core defines it.
class FilterValidator final : public QValidator {
public:
    FilterValidator(InputFilter filter, QObject* parent) : QValidator(parent), filter_(filter) {}
    // One refused character makes the whole change Invalid, so the field rejects that keystroke or
    // paste. Intermediate is never returned: an empty or half-typed field is Acceptable, and
    // QLineEdit therefore still emits editingFinished for it.
    State validate(QString& input, int&) const override {
        for (const QChar c : input)
            if (!FilterAccepts(filter_, c.unicode()))
                return Invalid;
        return Acceptable;
    }

private:
    InputFilter filter_;
};

// The result depends on the widget's font, so it is only right once ApplyLanguageFont has run.
int TextWidth(const QWidget* widget, const QString& text) {
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

} // namespace

// The core must not be null. The parameter has been moved from when the body runs, so the body
// uses core_. The title set here stands until InitLanguage replaces it on the first show.
T_frmParaSet::T_frmParaSet(AppState& app, std::unique_ptr<ParamWindow> core, QWidget* parent)
    : ToolDialog(parent), app_(app), core_(std::move(core)) {
    setObjectName(Q(core_->WindowClass()));
    setModal(true);
    setWindowTitle(QString::fromUtf8("参数设置"));
    Build();
}

T_frmParaSet::~T_frmParaSet() = default;

// Returns the widget that stands for the row. For Radio and Address that is a plain frame, and the
// buttons or boxes inside it go into row.parts in order. The row must keep its place in memory,
// because the Address handlers hold a pointer to row.parts.
QWidget* T_frmParaSet::MakeInput(const Setting& s, Row& row, QWidget* parent) {
    const QString name = Q(s.control);
    const std::string control = s.control;
    switch (s.kind) {
    case SettingKind::List: {
        auto* box = new QComboBox(parent);
        box->setObjectName(name);
        for (const auto& item : s.choices)
            box->addItem(Q(item));
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Emitted only when the user chooses an item, not when Refresh sets the index. The item's
        // text is passed on, not its position.
        connect(box, &QComboBox::activated, this,
                [this, control, box](int) { Edited(control, S(box->currentText())); });
        return box;
    }
    case SettingKind::Radio: {
        auto* frame = new QWidget(parent);
        frame->setObjectName(name);
        auto* layout = new QHBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        for (std::size_t i = 0; i < s.choices.size(); ++i) {
            auto* radio = new QRadioButton(Q(s.choices[i]), frame);
            radio->setObjectName(name + "_" + QString::number(i));
            layout->addWidget(radio);
            const std::string item = s.choices[i];
            connect(radio, &QRadioButton::clicked, this, [this, control, item] { Edited(control, item); });
            row.parts.push_back(radio);
        }
        layout->addStretch();
        return frame;
    }
    case SettingKind::Check: {
        auto* check = new QCheckBox(parent);
        check->setObjectName(name);
        // The core holds a check box as "1" or "0"; Refresh shows anything but "1" as unchecked.
        connect(check, &QCheckBox::clicked, this,
                [this, control](bool checked) { Edited(control, checked ? "1" : "0"); });
        return check;
    }
    case SettingKind::Address: {
        auto* frame = new QWidget(parent);
        frame->setObjectName(name);
        auto* layout = new QHBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        for (int i = 1; i <= 4; ++i) {
            auto* part = new QLineEdit(frame);
            part->setObjectName(name + QString::number(i));
            part->setMaxLength(3);
            part->setFixedWidth(44);
            part->setValidator(new FilterValidator(InputFilter::Digits, part));
            layout->addWidget(part);
            row.parts.push_back(part);
            if (i < 4)
                layout->addWidget(new QLabel(".", frame));
            // Leaving any of the four boxes sends the whole address. The parts are joined as
            // typed, so boxes holding 10, 0, nothing and 7 give "10.0..7". The casts rely on an
            // Address row having only line edits in its parts.
            connect(part, &QLineEdit::editingFinished, this, [this, control, parts = &row.parts] {
                std::string joined;
                for (std::size_t p = 0; p < parts->size(); ++p) {
                    if (p > 0)
                        joined += '.';
                    joined += S(static_cast<QLineEdit*>((*parts)[p])->text());
                }
                Edited(control, joined);
            });
        }
        return frame;
    }
    case SettingKind::Note: {
        auto* note = new QLabel(parent);
        note->setObjectName(name);
        return note;
    }
    // These four kinds share the line edit below and differ only in length limit, key filter and
    // echo mode.
    case SettingKind::Number:
    case SettingKind::Decimal:
    case SettingKind::Text:
    case SettingKind::Password:
        break;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // A maxLength of 0 leaves Qt's own limit in place.
    if (s.maxLength > 0)
        edit->setMaxLength(s.maxLength);
    if (s.filter != InputFilter::None)
        edit->setValidator(new FilterValidator(s.filter, edit));
    if (s.kind == SettingKind::Password)
        edit->setEchoMode(QLineEdit::Password);
    // Sent when the field is left or Enter is pressed, not per keystroke: each edit makes Refresh
    // rewrite all rows, including the field being typed in.
    connect(edit, &QLineEdit::editingFinished, this,
            [this, control, edit] { Edited(control, S(edit->text())); });
    return edit;
}

// Pages come first, then groups, then rows, since each is created as a child of the one before.
// Nothing is placed here; LayOut does that.
void T_frmParaSet::Build() {
    const SettingsModel& model = core_->Model();
    QWidget* area = this;
    if (!model.pages.empty()) {
        pages_ = new QTabWidget(this);
        pages_->setObjectName("PageControl1");
        for (const auto& page : model.pages) {
            auto* widget = new QWidget(pages_);
            widget->setObjectName(Q(page.control));
            pages_->addTab(widget, Q(page.caption));
            pageWidgets_[page.control] = widget;
        }
    }
    // Rows without a group stand in a group of their own (the window's body).
    std::vector<SettingsGroup> groups = model.groups;
    const bool ungrouped = std::any_of(model.settings.begin(), model.settings.end(),
                                       [](const Setting& s) { return s.group.empty(); });
    // The extra group has an empty control name, which is what the lookup below matches for
    // settings with an empty group. It comes first, in column 0, and on the first page if there
    // are pages.
    if (ungrouped)
        groups.insert(groups.begin(),
                      SettingsGroup{"", "", "", model.pages.empty() ? "" : model.pages[0].control, 0, true});
    for (const auto& g : groups) {
        Group group;
        group.control = g.control;
        group.column = g.column;
        group.page = g.page;
        QWidget* parent = area;
        // A group whose page is not known is put directly on the window.
        if (pages_ && pageWidgets_.contains(g.page))
            parent = pageWidgets_[g.page];
        group.box = new QGroupBox(Q(g.caption), parent);
        group.box->setObjectName(g.control.empty() ? QString("gpbBody") : Q(g.control));
        if (g.control.empty())
            group.box->setFlat(true);
        groups_.push_back(group);
    }
    // Reserved for all settings so that push_back never moves the rows: the Address handlers made
    // by MakeInput keep pointers into them.
    rows_.reserve(model.settings.size());
    for (const Setting& s : model.settings) {
        auto it = std::find_if(groups_.begin(), groups_.end(),
                               [&](const Group& g) { return g.control == s.group; });
        // A setting that names a group the model does not have gets no row, so rows_ can be
        // shorter than the model's settings.
        if (it == groups_.end())
            continue;
        Row row;
        // Points into the core's model, so Refresh sees new values through it. This requires the
        // core to change its settings in place and never to rebuild the list while the window
        // lives.
        row.setting = &s;
        rows_.push_back(row);
        Row& r = rows_.back();
        // A Note is its own text and has no label beside it.
        if (s.kind != SettingKind::Note) {
            r.label = new QLabel(Q(s.label), it->box);
            r.label->setObjectName(Q("lbl_" + s.control));
        }
        r.input = MakeInput(s, r, it->box);
        if (!s.noteName.empty()) {
            r.note = new QLabel(it->box);
            r.note->setObjectName(Q(s.noteName));
        }
        // Groups refer to their rows by index in rows_.
        it->rows.push_back(rows_.size() - 1);
    }
    for (auto& r : rows_)
        Runner().AddControl(r.input);

    btnSet_ = new QPushButton(QString::fromUtf8("设置"), this);
    btnSet_->setObjectName("btnSet");
    btnClose_ = new QPushButton(QString::fromUtf8("关闭"), this);
    btnClose_->setObjectName("btnClose");
    if (core_->HasSettingsFiles()) {
        btnLoad_ = new QPushButton(QString::fromUtf8("加载"), this);
        btnLoad_->setObjectName("btnLoad");
        btnSave_ = new QPushButton(QString::fromUtf8("保存"), this);
        btnSave_->setObjectName("btnSave");
        Runner().AddControl(btnLoad_);
        Runner().AddControl(btnSave_);
        connect(btnLoad_, &QPushButton::clicked, this, [this] { btnLoadClick(); });
        connect(btnSave_, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    }
    // Held in a member so that another chooser can be put in its place. An empty path means the
    // user cancelled, and the click handlers treat an unset chooser the same way.
    ChooseSettingsFile = [this](bool save) {
        const QString filter = QStringLiteral("*.ini");
        return save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                    : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
    status_ = new QLabel(this);
    status_->setObjectName("StatusBar1");
    Runner().SetStatusLabel(status_);
    Runner().AddControl(btnSet_);
    connect(btnSet_, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
}

// Has to run before LayOut, which measures these texts in this font.
void T_frmParaSet::InitLanguage() {
    const Localization& texts = app_.Texts();
    setWindowTitle(Q(texts.TextOf(core_->CaptionKey())));
    btnSet_->setText(Q(texts.TextOf("_Set")));
    btnClose_->setText(Q(texts.TextOf("_Close")));
    // Load and Save are created together, so testing one of them is enough.
    if (btnLoad_) {
        btnLoad_->setText(Q(texts.TextOf("Lang00010026")));
        btnSave_->setText(Q(texts.TextOf("Lang00010027")));
    }
    ApplyLanguageFont(this, texts.Font());
}

// Works in three steps: measure each group and stack its rows, place the groups in columns on each
// page, then fit the buttons and the window around the largest page. It can run again at any time,
// as it starts from the model and the size hints and not from the previous positions.
void T_frmParaSet::LayOut() {
    const SettingsModel& model = core_->Model();
    managers_.clear();
    // Widths first: every caption and input at its full size.
    struct Extent {
        int width = 0;
        int height = 0;
    };
    std::map<std::string, std::map<int, int>> columnWidth; // page -> column -> width
    std::vector<Extent> extents(groups_.size());
    for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
        Group& g = groups_[gi];
        int labelWidth = 0;
        int inputWidth = 0;
        int noteWidth = 0;
        for (std::size_t ri : g.rows) {
            const Row& r = rows_[ri];
            // Hidden rows do not widen the group.
            if (!model.Shown(*r.setting))
                continue;
            if (r.label)
                labelWidth = std::max(labelWidth, r.label->sizeHint().width());
            int wanted = r.input->sizeHint().width();
            if (qobject_cast<QLineEdit*>(r.input)) {
                const Setting& s = *r.setting;
                // Line edits are sized by characters, not by their size hint: room for 16 zeros in
                // text and password fields and 8 in the others, plus 16 pixels for the frame.
                const int chars = s.kind == SettingKind::Text || s.kind == SettingKind::Password ? 16 : 8;
                wanted = TextWidth(r.input, QString(chars, QChar('0'))) + 16;
            }
            inputWidth = std::max(inputWidth, wanted);
            if (r.note)
                noteWidth = std::max(noteWidth, r.note->sizeHint().width());
        }
        // With a label of 80 and an input of 120 this gives 10 + 80 + 8 + 120 + 10 = 228; a note
        // of 50 adds 8 + 50, making 286.
        int width = kGroupInset + labelWidth + kColumnGap + inputWidth + kGroupInset;
        if (noteWidth > 0)
            width += kColumnGap + noteWidth;
        // A long title can be wider than the rows, so it sets a lower limit.
        width = std::max(width, TextWidth(g.box, g.box->title()) + 2 * kGroupInset + 16);

        // Rows stacked by the row layout manager.
        auto manager =
            std::make_unique<TObj_Ult_PrtParaManage>([this](std::string_view text) { app_.WriteLog(text); });
        for (std::size_t ri : g.rows) {
            Row& r = rows_[ri];
            TObj_Ult_PrtPara& row = manager->AddRow();
            row.Title = r.setting->name;
            // Hidden rows are handed to the manager too, marked as not visible.
            row.Visible = model.Shown(*r.setting);
            const int height = std::max(kRowHeight, r.input->sizeHint().height());
            row.Height = height;
            if (r.label) {
                // The top is 0 for each control of a row; the manager's LayOut call below sets the
                // real position.
                r.label->setGeometry(kGroupInset, 0, labelWidth, height);
                row.AddControl(rowControls_.of(r.label));
            }
            const int inputX = kGroupInset + (r.label ? labelWidth + kColumnGap : 0);
            r.input->setGeometry(inputX, 0, inputWidth, height);
            row.AddControl(rowControls_.of(r.input));
            if (r.note) {
                r.note->setGeometry(inputX + inputWidth + kColumnGap, 0, noteWidth, height);
                row.AddControl(rowControls_.of(r.note));
            }
        }
        const int bottom = manager->LayOut(kGroupTop);
        managers_.push_back(std::move(manager));
        // The body group has no entry in the model and so depends on its rows alone. Any other
        // group must be visible in the model and also have at least one shown row, so no empty box
        // appears.
        const bool visible =
            (g.control.empty() || (model.FindGroup(g.control) && model.FindGroup(g.control)->visible)) &&
            std::any_of(g.rows.begin(), g.rows.end(),
                        [&](std::size_t ri) { return model.Shown(*rows_[ri].setting); });
        g.box->setVisible(visible);
        extents[gi] = {width, visible ? bottom + 4 : 0};
        // Only visible groups count, so a column or page with nothing to show takes no room.
        if (visible)
            columnWidth[g.page][g.column] = std::max(columnWidth[g.page][g.column], width);
    }

    // Groups stacked per column, columns side by side, per page.
    std::map<std::string, std::pair<int, int>> pageSize;
    for (auto& [page, columns] : columnWidth) {
        std::map<int, int> x;
        // Columns of 228 and 180 start at 8 and 8 + 228 + 8 = 244, and left ends at 432. The page
        // width takes off the last gap and adds the margin, which gives 432 again.
        int left = kMargin;
        for (auto& [column, width] : columns) {
            x[column] = left;
            left += width + kColumnGap;
        }
        std::map<int, int> y;
        int height = 0;
        for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
            Group& g = groups_[gi];
            // isVisibleTo asks only whether the box itself was hidden. isVisible would also be
            // false for boxes on a tab that is not in front.
            if (g.page != page || !g.box->isVisibleTo(g.box->parentWidget()))
                continue;
            const int top = y.contains(g.column) ? y[g.column] : kMargin;
            // Each group gets the width of its column, not its own, so boxes above each other line
            // up.
            g.box->setGeometry(x[g.column], top, columns[g.column], extents[gi].height);
            y[g.column] = top + extents[gi].height + kColumnGap;
            height = std::max(height, y[g.column]);
        }
        pageSize[page] = {left - kColumnGap + kMargin, height};
    }

    int contentWidth = 0;
    int contentHeight = 0;
    if (pages_) {
        // The largest page sets the size, so the window does not change when the user switches
        // tabs.
        for (const auto& [page, size] : pageSize) {
            contentWidth = std::max(contentWidth, size.first);
            contentHeight = std::max(contentHeight, size.second);
        }
        for (int i = 0; i < pages_->count(); ++i) {
            const std::string page = S(pages_->widget(i)->objectName());
            // Tabs are matched to the model by the object name that Build gave them.
            const auto modelPage = std::find_if(model.pages.begin(), model.pages.end(),
                                                [&](const SettingsPage& p) { return p.control == page; });
            pages_->setTabVisible(i, modelPage != model.pages.end() && modelPage->visible);
        }
        const int tabBar = pages_->tabBar()->sizeHint().height() + 8;
        pages_->setGeometry(kMargin, kMargin, contentWidth + 4, contentHeight + tabBar);
        contentWidth += 4 + 2 * kMargin;
        contentHeight += tabBar + kMargin;
    } else {
        for (const auto& [page, size] : pageSize) {
            contentWidth = std::max(contentWidth, size.first);
            contentHeight = std::max(contentHeight, size.second);
        }
    }

    // Buttons at the bottom right, the status line below them.
    std::vector<QPushButton*> buttons{btnSet_};
    if (btnLoad_) {
        buttons.push_back(btnLoad_);
        buttons.push_back(btnSave_);
    }
    buttons.push_back(btnClose_);
    // The sum has a gap after each button, and the last one is taken off where it is used. Two
    // buttons of 90 give 196, or 188 without that gap; in a window 452 wide they start at 452 - 8
    // - 188 = 256 and 354, and the last ends at 444, one margin from the edge.
    int buttonsWidth = 0;
    for (QPushButton* button : buttons)
        buttonsWidth += std::max(90, button->sizeHint().width()) + kColumnGap;
    const int width = std::max(contentWidth, buttonsWidth - kColumnGap + 2 * kMargin);
    const int buttonTop = contentHeight + kMargin;
    int x = width - kMargin - (buttonsWidth - kColumnGap);
    for (QPushButton* button : buttons) {
        const int w = std::max(90, button->sizeHint().width());
        button->setGeometry(x, buttonTop, w, kButtonHeight);
        x += w + kColumnGap;
    }
    const int statusTop = buttonTop + kButtonHeight + 4;
    status_->setGeometry(kMargin, statusTop, width - 2 * kMargin, 20);
    // The size is fixed, so any change in content width needs another LayOut.
    setFixedSize(width, statusTop + 20 + 4);
}

// Writes the whole model into the widgets and has to follow each change of the core. Signals are
// blocked and refreshing_ is set meanwhile, so these writes do not come back through Edited as if
// the user had made them.
void T_frmParaSet::Refresh() {
    refreshing_ = true;
    bool listsChanged = false;
    for (Row& r : rows_) {
        const Setting& s = *r.setting;
        if (auto* box = qobject_cast<QComboBox*>(r.input)) {
            const QSignalBlocker block(box);
            // The list is refilled only when its items really differ, which also keeps LayOut from
            // running after each edit.
            bool same = box->count() == static_cast<int>(s.choices.size());
            for (int i = 0; same && i < box->count(); ++i)
                same = S(box->itemText(i)) == s.choices[static_cast<std::size_t>(i)];
            if (!same) {
                box->clear();
                for (const auto& item : s.choices)
                    box->addItem(Q(item));
                listsChanged = true;
            }
            box->setCurrentIndex(s.Index());
        } else if (auto* check = qobject_cast<QCheckBox*>(r.input)) {
            const QSignalBlocker block(check);
            check->setChecked(s.value == "1");
        } else if (auto* edit = qobject_cast<QLineEdit*>(r.input)) {
            const QSignalBlocker block(edit);
            edit->setText(Q(s.value));
        } else if (auto* note = qobject_cast<QLabel*>(r.input)) {
            // A Note row's input is the label itself, so its value is the text shown.
            note->setText(Q(s.value));
        } else if (s.kind == SettingKind::Radio) {
            const int index = s.Index();
            for (std::size_t i = 0; i < r.parts.size(); ++i) {
                auto* radio = static_cast<QRadioButton*>(r.parts[i]);
                const QSignalBlocker block(radio);
                // Qt does not let the checked button of an exclusive set be unchecked by code.
                // Exclusivity is lifted for the moment, so that an index matching no button can
                // leave them all unchecked.
                radio->setAutoExclusive(false);
                radio->setChecked(static_cast<int>(i) == index);
                radio->setAutoExclusive(true);
            }
        } else if (s.kind == SettingKind::Address) {
            // The loop relies on AddressParts giving an entry for each of the four boxes.
            const auto parts = AddressParts(s.value);
            for (std::size_t i = 0; i < r.parts.size(); ++i) {
                auto* part = static_cast<QLineEdit*>(r.parts[i]);
                const QSignalBlocker block(part);
                part->setText(Q(parts[i]));
            }
        }
        // While an exchange runs, the enabled states are left as they are.
        if (!Runner().Busy()) {
            r.input->setEnabled(s.enabled);
            if (r.label)
                r.label->setEnabled(s.enabled);
        }
        if (r.note)
            r.note->setText(Q(s.note));
    }
    // Set needs the core's consent and a finished read. The read must have succeeded or have
    // failed in a way that keeps the window open; after a failure that closes the window, Set
    // stays off.
    if (!Runner().Busy())
        btnSet_->setEnabled(core_->SetEnabled() && readDone_ &&
                            (lastRead_.ok || lastRead_.after == AfterRead::StayOpen));
    refreshing_ = false;
    // A list that took other items (a command set chosen, the printer's speeds) may need more room.
    if (listsChanged && shownOnce_)
        LayOut();
}

// Edits are dropped while Refresh is writing and while an exchange runs, so the model does not
// change under a running read or write. Refresh follows because one edit can change other rows or
// the value itself.
void T_frmParaSet::Edited(const std::string& control, const std::string& text) {
    if (refreshing_ || Runner().Busy())
        return;
    core_->Edit(control, text);
    Refresh();
}

void T_frmParaSet::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    // Show events come again, for instance when a window is restored; texts, layout and the read
    // belong to the first one only.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    InitLanguage();
    Refresh(); // the notes' texts decide their widths
    LayOut();
    // Set stays off until the read has ended and Refresh decides again.
    btnSet_->setEnabled(false);
    // The read starts once the window is on screen, so it is painted before the printer answers.
    QTimer::singleShot(0, this, [this] { StartRead(); });
}

void T_frmParaSet::StartRead() {
    ParamWindow* core = core_.get();
    ExchangeRunner* runner = &Runner();
    QPointer<QLabel> status = status_;
    // The label is changed in a posted call, not from the job itself. The QPointer turns null if
    // the label is gone by the time that call runs.
    const ProgressSink progress = [runner, status](const std::string& text) {
        runner->Post([status, text] {
            if (status)
                status->setText(Q(text));
        });
    };
    // The job works on the core owned by this window, so the window must outlive the exchange.
    Runner().Run<ReadResult>(
        Q(app_.Texts().TextOf("_Read")), [core, progress] { return core->Read(progress); },
        [this](ReadResult read) {
            // Set for a failed read as well. Both members must be stored before Refresh, which
            // uses them to decide about the Set button.
            readDone_ = true;
            lastRead_ = read;
            Refresh();
            if (!read.status.empty()) {
                status_->setText(Q(read.status));
                // The label is the timer's context object, so the call is dropped if the label is
                // destroyed first.
                QTimer::singleShot(kStatusShownMs, status_, [status = status_] { status->clear(); });
            }
            // Only a failure marked Close ends the window; with StayOpen the user can go on and
            // set values without a successful read.
            if (!read.ok && read.after == AfterRead::Close)
                QTimer::singleShot(kCloseAfterFailedReadMs, this, &QDialog::reject);
        });
}

// The focused field is taken over before the exchange starts, because Edited ignores everything
// once the runner is busy.
void T_frmParaSet::btnSetClick() {
    // A field still being typed in counts as left.
    if (QWidget* focused = focusWidget())
        if (auto* edit = qobject_cast<QLineEdit*>(focused))
            emit edit->editingFinished();
    ParamWindow* core = core_.get();
    Runner().Run<WriteResult>(
        Q(app_.Texts().TextOf("_Set")), [core] { return core->Write(); },
        [this](WriteResult written) {
            Refresh();
            // Write decides whether the window is finished. Otherwise it stays open with the
            // refreshed values.
            if (written.close)
                accept();
        });
}

void T_frmParaSet::ShowError(const std::string& text) {
    app_.prompter().error(app_.Texts().TextOf("_MSG_Title_Error"), text);
}

void T_frmParaSet::btnSaveClick() {
    QString path = ChooseSettingsFile ? ChooseSettingsFile(true) : QString();
    if (path.isEmpty())
        return;
    // Done before the name is checked, so the check sees the final name: "label" becomes
    // "label.ini", while "label.txt" is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += ".ini";
    if (const auto problem = SettingsFileNameProblem(app_.Texts(), S(path))) {
        ShowError(*problem);
        return;
    }
    // The file holds the Bluetooth password as typed: only its owner may read it.
    if (!paths::replaceFileAtomically(S(path), SaveSettingsFile(*core_, true), 0600u)) {
        ShowError(app_.Texts().TextOf("_Err_WriteData") + " " + S(path));
        return;
    }
    app_.prompter().information(app_.Texts().TextOf("_MSG_Title_Message"),
                                app_.Texts().TextOf("_ParaSave_OK"));
}

// Loading fills the core and then the fields. Writing to the printer remains a separate step,
// started with Set.
void T_frmParaSet::btnLoadClick() {
    const QString path = ChooseSettingsFile ? ChooseSettingsFile(false) : QString();
    if (path.isEmpty())
        return;
    if (const auto problem = SettingsFileNameProblem(app_.Texts(), S(path))) {
        ShowError(*problem);
        return;
    }
    const auto file = paths::readFile(S(path), kMaxSettingsFileBytes);
    // Any status other than Ok, including one for a file over the size limit, ends here with the
    // same message.
    if (file.status != paths::ReadStatus::Ok) {
        ShowError(app_.Texts().TextOf("_Err_FileNotExist") + " " + S(path));
        return;
    }
    if (const auto problem = LoadSettingsFile(*core_, file.bytes)) {
        ShowError(S(path) + ": " + SettingsFileProblemText(app_.Texts(), *problem));
        return;
    }
    Refresh();
}

void ShowParameterWindow(PrinterSelection& selection, const std::string& windowClass, QWidget* parent) {
    std::unique_ptr<ParamWindow> core = CreateParamWindow(windowClass, MakeParamWindowEnv(selection));
    // No core for this window class means no window, and the caller is not told.
    if (!core)
        return;
    T_frmParaSet window(selection.App(), std::move(core), parent);
    // Blocks until the window is closed; the window and its core are destroyed on return.
    window.exec();
}

} // namespace vorn
