/*
 * Builds the method chooser and the two transfer windows, and drives a transfer from the file
 * field to its outcome. Both transfer windows work alike: the download button starts a job on the
 * runner, a single-shot timer runs one step of it at a time, and each step's result either arms
 * the timer again or ends in finish. The running_ flag says whether the button starts or cancels,
 * and closing_ keeps late results from arming the timer once the window goes away. The worker uses
 * the job through a raw pointer, so the job may be replaced only while the runner is idle.
 */
#include "gui/firmware_windows.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/qt_text.h"
#include "platform/text_fill.h"
#include "transfer/firmware_route.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace vorn {
namespace {

/// A bounded wait for a running step when a window goes away without being closed first.
constexpr int kDestroyWaitMs = 60000;

// Gives a read-only field the background of a button, so that it reads as a caption and not as a
// place to type.
void ButtonFaceLook(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
}

QString Text(const AppState& app, std::string_view key) {
    return Q(app.Texts().textOf(key));
}

/// The failure of a file that cannot be sent.
FirmwareOutcome FileFailure(const TextSource& texts, const FirmwareCheck& check) {
    return FirmwareOutcome{FirmwareOutcome::Kind::Failure, std::string(FirmwareProblemKey(check.problem)),
                           FirmwareProblemText(texts, check), std::nullopt};
}

// What a start hands back to the GUI thread. A refused file gives failed without a job, a failed
// Start gives both, and a successful start gives a job with failed empty. The unique_ptr makes it
// move-only, so the completion function takes it by value and moves the job out.
template <class Job> struct Started {
    std::unique_ptr<Job> job;
    std::optional<FirmwareOutcome> failed;
};

} // namespace

QString ChooseFirmwareFile(QWidget* parent, const TextSource& texts, const QString& filter) {
    QFileDialog dialog(parent, Q(texts.textOf("FormFirmware_DlgTitle")));
    dialog.setObjectName("dlgFirmwareFile");
    // The same dialog under every platform plugin, so it behaves alike on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // ExistingFile allows one file that is already there, so the first selected entry is the whole
    // selection.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// --- the chooser -----------------------------------------------------------------------------------

TfrmDownFirmwareSelType::TfrmDownFirmwareSelType(AppState& app, QWidget* parent)
    : QDialog(parent), app_(app) {
    setObjectName("TfrmDownFirmwareSelType");
    setModal(true);
    setFixedSize(480, 136);

    txtMethodLabel_ = new QLineEdit(this);
    txtMethodLabel_->setObjectName("txtMethodLabel");
    txtMethodLabel_->setGeometry(12, 16, 110, 24);
    ButtonFaceLook(txtMethodLabel_);
    txtMethodLabel_->setFocusPolicy(Qt::NoFocus);

    cmbMethod_ = new QComboBox(this);
    cmbMethod_->setObjectName("cmbMethod");
    cmbMethod_->setGeometry(130, 16, 338, 24);

    txtSupport_ = new QLineEdit(this);
    txtSupport_->setObjectName("txtSupport");
    txtSupport_->setGeometry(12, 52, 456, 24);
    ButtonFaceLook(txtSupport_);
    txtSupport_->setFocusPolicy(Qt::NoFocus);

    btnOK_ = new QPushButton(this);
    btnOK_->setObjectName("btnOK");
    btnOK_->setGeometry(288, 94, 86, 28);
    // Enter presses OK, which still refuses to close the dialog while no method is selected.
    btnOK_->setDefault(true);
    connect(btnOK_, &QPushButton::clicked, this, [this] { btnOKClick(); });
    btnCancel_ = new QPushButton(this);
    btnCancel_->setObjectName("btnCancel");
    btnCancel_->setGeometry(382, 94, 86, 28);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Created with both methods listed and the texts set; nothing is selected yet.
    for (std::string_view method : {kMethodDfu, kMethodBin})
        cmbMethod_->addItem(Text(app_, MethodDisplayKey(method)), Q(method));
    // Adding the first item to an empty combo box makes it current. Setting -1 undoes that, so
    // btnOKClick can tell a real choice from none.
    cmbMethod_->setCurrentIndex(-1);
    InitLanguage();
}

// The support line gets its general text here, and Preselect later replaces it with one that names
// the method. The font comes last because it is fitted to the texts already set.
void TfrmDownFirmwareSelType::InitLanguage() {
    setWindowTitle(Text(app_, "Lang_All_00210020_11"));
    txtMethodLabel_->setText(Text(app_, "Lang_All_00210018_11"));
    txtSupport_->setText(Text(app_, "Lang_All_00210029_11"));
    btnOK_->setText(Text(app_, "Lang_All_00010007_11"));
    btnCancel_->setText(Text(app_, "Lang_All_00010008_11"));
    ApplyLanguageFont(this, app_.Texts().Font());
}

// The lookup goes by the item data, not the translated display text. A method that is not in the
// list changes nothing: the combo box stays unselected and enabled, with the general support line.
// A locked combo box is merely disabled, so OK still reads its current item.
void TfrmDownFirmwareSelType::Preselect(const std::string& method, bool lock) {
    const int index = cmbMethod_->findData(Q(method));
    if (index < 0)
        return;
    cmbMethod_->setCurrentIndex(index);
    cmbMethod_->setEnabled(!lock);
    QString support = Text(app_, "Lang_All_00210028_11");
    support.replace(QStringLiteral("{0}"), cmbMethod_->itemText(index));
    txtSupport_->setText(support);
}

// An index of -1 means that nothing is selected and gives an empty string, which btnOKClick takes
// as no choice.
std::string TfrmDownFirmwareSelType::selectedMethod() const {
    return cmbMethod_->currentIndex() < 0 ? std::string() : S(cmbMethod_->currentData().toString());
}

void TfrmDownFirmwareSelType::btnOKClick() {
    const std::string method = selectedMethod();
    if (method.empty()) {
        const std::string text = FillNumbered(app_.Texts().textOf("Lang_All_00010014_11"),
                                              {app_.Texts().textOf("Lang_All_00210019_11")});
        app_.prompter().information(app_.Texts().textOf("_MSG_Title_Message"), text);
        return;
    }
    // Set before accept closes the dialog, because the caller looks at Chosen once exec returns.
    // Cancel goes straight to reject and leaves chosen_ false.
    chosen_ = true;
    chosenMethod_ = method;
    accept();
}

// --- the packet update -----------------------------------------------------------------------------

TfrmDFU_Tulkar::TfrmDFU_Tulkar(AppState& app, PacketUpdateOptions options, QWidget* parent)
    : ToolDialog(parent), app_(app), options_(options) {
    setObjectName("TfrmDFU_Tulkar");
    setModal(true);
    setFixedSize(480, 170);

    lblSelectFile_ = new QLabel(this);
    lblSelectFile_->setObjectName("lblSelectFile");
    lblSelectFile_->setGeometry(12, 16, 110, 24);
    txtFile_ = new QLineEdit(this);
    txtFile_->setObjectName("txtFile");
    txtFile_->setGeometry(126, 16, 276, 24);
    Button2_ = new QPushButton(QStringLiteral("..."), this);
    Button2_->setObjectName("Button2");
    Button2_->setGeometry(410, 15, 58, 26);
    connect(Button2_, &QPushButton::clicked, this, [this] { Button2Click(); });

    pbDownload_ = new QProgressBar(this);
    pbDownload_->setObjectName("pbDownload");
    pbDownload_->setGeometry(12, 56, 456, 20);
    // A range of 0 to 1 at value 0 draws an empty bar. A range of 0 to 0 would make Qt show its
    // moving busy indicator instead.
    pbDownload_->setRange(0, 1);
    pbDownload_->setValue(0);
    lblProgressInfo_ = new QLabel(this);
    lblProgressInfo_->setObjectName("lblProgressInfo");
    lblProgressInfo_->setGeometry(12, 82, 456, 22);

    btnDownload_ = new QPushButton(this);
    btnDownload_->setObjectName("btnDownload");
    btnDownload_->setGeometry(276, 126, 92, 28);
    connect(btnDownload_, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    btnClose_ = new QPushButton(this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setGeometry(376, 126, 92, 28);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);

    timSend_ = new QTimer(this);
    timSend_->setObjectName("timSend");
    timSend_->setSingleShot(true); // stopped while a step runs, started again when it succeeded
    connect(timSend_, &QTimer::timeout, this, [this] { timSendTimer(); });

    // The download button stays usable while a step runs: it is also the cancel button.
    Runner().AddControl(txtFile_);
    Runner().AddControl(Button2_);
    InitLanguage();
}

// A step on the worker uses the job through a raw pointer, so the job has to outlast it. The
// destructor asks the step to cancel and waits for the runner, up to 60000 ms, which is one
// minute, before the members are destroyed. Setting closing_ first keeps a completion function
// that still runs from starting the timer again.
TfrmDFU_Tulkar::~TfrmDFU_Tulkar() {
    timSend_->stop();
    closing_ = true;
    if (job_ && Runner().Busy()) {
        job_->RequestCancel();
        Runner().WaitForIdle(kDestroyWaitMs);
    }
}

void TfrmDFU_Tulkar::InitLanguage() {
    setWindowTitle(Text(app_, "FormDFU_Tulkar_Caption"));
    lblSelectFile_->setText(Text(app_, "FormDFU_Tulkar_lblSelectFile"));
    // The caption follows running_, so setting the texts again during a transfer would keep the
    // cancel caption.
    btnDownload_->setText(
        Text(app_, running_ ? "FormDownloadFont_btnDownload1" : "FormDownloadFont_btnDownload"));
    btnClose_->setText(Text(app_, "_Close"));
    ApplyLanguageFont(this, app_.Texts().Font());
    // The font fits labels to their text; the progress text comes later and needs the whole row.
    lblProgressInfo_->setGeometry(12, 82, 456, 22);
}

// Only the path is stored. The file is read and checked when the download starts, so a typed path
// and a chosen one take the same way.
void TfrmDFU_Tulkar::SelectFile(const QString& path) {
    txtFile_->setText(path);
}

void TfrmDFU_Tulkar::Button2Click() {
    const QString path = ChooseFirmwareFile(this, app_.Texts(), QStringLiteral("BIN (*.bin *.BIN);;* (*)"));
    if (!path.isEmpty())
        SelectFile(path);
}

// The maximum is raised to at least 1, so a maximum of 0 gives the range 0 to 1 and an empty bar,
// not Qt's busy indicator. With maximum 200 and position 50 the bar stands at a quarter.
void TfrmDFU_Tulkar::showProgress(const FirmwareProgress& progress) {
    pbDownload_->setRange(0, static_cast<int>(std::max<std::uint32_t>(progress.maximum, 1)));
    pbDownload_->setValue(static_cast<int>(progress.position));
    lblProgressInfo_->setText(Q(progress.label));
}

// One button both starts and cancels, and running_ decides which. A failed transfer leaves
// running_ set, so the next press takes the cancel branch, restores the download caption and stops
// the job; a further press starts again.
void TfrmDFU_Tulkar::btnDownloadClick() {
    if (running_) {
        // The cancel text: the transfer stops and its port closes (now, or when the running step ends).
        timSend_->stop();
        running_ = false;
        btnDownload_->setText(Text(app_, "FormDownloadFont_btnDownload"));
        // While a step is running the job is in use on the worker, so it only gets a cancel
        // request. With the runner idle no step would notice such a request, so Stop is run
        // directly as a task of its own.
        if (job_ && Runner().Busy())
            job_->RequestCancel();
        else if (PacketUpdate* job = job_.get())
            Runner().RunVoid(QString(), [job] { job->Stop(); });
        return;
    }
    // The runner can be busy with running_ false, while a start is under way or a cancelled step
    // is still ending. The press is then ignored, so no second job is created beside the first.
    if (Runner().Busy())
        return;
    // The field, the options and the context are read here and copied into the run, so the worker
    // never touches a widget.
    const std::string path = S(txtFile_->text());
    ProtocolContext ctx = MakeProtocolContext(app_);
    const PacketUpdateOptions options = options_;
    lastOutcome_.reset();
    Runner().Run<Started<PacketUpdate>>(
        QString(),
        [ctx, path, options]() mutable {
            Started<PacketUpdate> started;
            FirmwareLoad load = LoadFirmwareFile(path, FirmwareKind::Bin);
            if (!load.ok()) {
                started.failed = FileFailure(ctx.texts, load.check);
                return started;
            }
            started.job = std::make_unique<PacketUpdate>(ctx, std::move(*load.file), options);
            // Start returns an outcome only when it fails; an empty value means that stepping can
            // begin.
            started.failed = started.job->Start();
            return started;
        },
        [this](Started<PacketUpdate> started) {
            // This replaces the job of the previous transfer and destroys it. It comes before the
            // failure test, so a job whose Start failed stays available through Job(), while a
            // refused file leaves job_ null.
            job_ = std::move(started.job);
            if (started.failed) {
                finish(*started.failed);
                return;
            }
            // Set only after a successful start. A start that failed has already gone through
            // finish with running_ false, so its button still shows the download caption.
            running_ = true;
            btnDownload_->setText(Text(app_, "FormDownloadFont_btnDownload1"));
            showProgress(job_->Progress());
            if (!closing_)
                timSend_->start(kFirmwareTimerMs);
        });
}

// A timeout does nothing when the transfer was cancelled, no job exists or the runner is busy.
// Since the timer is single-shot and armed again only in the completion function, steps do not
// overlap however long one takes.
void TfrmDFU_Tulkar::timSendTimer() {
    if (!running_ || !job_ || Runner().Busy())
        return;
    // The raw pointer stays valid during the step because btnDownloadClick does not replace job_
    // while the runner is busy.
    PacketUpdate* job = job_.get();
    Runner().Run<FirmwareStep>(
        QString(), [job] { return job->Step(); },
        [this, job](FirmwareStep step) {
            showProgress(step.progress);
            if (step.again) {
                // Both flags may have changed while the step ran, through the button or by closing
                // the window, so they are tested now and not only before the step. The step itself
                // sets the pause to the next one in delayMs.
                if (running_ && !closing_)
                    timSend_->start(step.delayMs);
                else // cancelled while the step ran, after its last look at the cancel flag
                    Runner().RunVoid(QString(), [job] { job->Stop(); });
                return;
            }
            // A step with again false has to carry an outcome in end, which is dereferenced
            // without a test.
            finish(*step.end);
        });
}

// After a failed step Transferring() stays true although no timer is armed, until the button is
// pressed or the window closes. The outcome is stored before it is shown, so LastOutcome is
// already set while the message is up.
void TfrmDFU_Tulkar::finish(const FirmwareOutcome& outcome) {
    lastOutcome_ = outcome;
    // A success restores the download caption; a failure keeps the cancel caption until it is
    // pressed, so the user sees the transfer stopped where it stopped.
    if (outcome.kind == FirmwareOutcome::Kind::Success) {
        running_ = false;
        btnDownload_->setText(Text(app_, "FormDownloadFont_btnDownload"));
    }
    ShowFirmwareOutcome(app_.prompter(), app_.Texts(), outcome);
}

// A running step is asked to cancel before the base class closes the dialog. The runner is then
// looked at again, because the step may have ended meanwhile, and Stop is called only if it is
// idle. Nothing sets closing_ back to false, so a window object serves one showing and each
// opening needs a new one.
void TfrmDFU_Tulkar::done(int result) {
    closing_ = true;
    timSend_->stop();
    if (job_ && Runner().Busy())
        job_->RequestCancel();
    ToolDialog::done(result);
    if (job_ && !Runner().Busy())
        job_->Stop();
    running_ = false;
}

// --- the package download --------------------------------------------------------------------------

TfrmGDL::TfrmGDL(AppState& app, PackageDownloadOptions options, QWidget* parent)
    : ToolDialog(parent), app_(app), options_(options) {
    setObjectName("TfrmGDL");
    setModal(true);
    setFixedSize(520, 360);

    gpbSelectFile_ = new QGroupBox(this);
    gpbSelectFile_->setObjectName("gpbSelectFile");
    gpbSelectFile_->setGeometry(12, 8, 496, 232);
    lblImagesList_ = new QLabel(gpbSelectFile_);
    lblImagesList_->setObjectName("lblImagesList");
    lblImagesList_->setGeometry(12, 26, 100, 24);
    txtFile_ = new QLineEdit(gpbSelectFile_);
    txtFile_->setObjectName("txtFile");
    txtFile_->setGeometry(116, 26, 300, 24);
    Button2_ = new QPushButton(QStringLiteral("..."), gpbSelectFile_);
    Button2_->setObjectName("Button2");
    Button2_->setGeometry(424, 25, 60, 26);
    connect(Button2_, &QPushButton::clicked, this, [this] { Button2Click(); });
    lvDetails_ = new QTreeWidget(gpbSelectFile_);
    lvDetails_->setObjectName("lvDetails");
    lvDetails_->setGeometry(12, 60, 472, 160);
    lvDetails_->setRootIsDecorated(false);
    lvDetails_->setColumnCount(4);
    lvDetails_->header()->setStretchLastSection(true);

    pbDownload_ = new QProgressBar(this);
    pbDownload_->setObjectName("pbDownload");
    pbDownload_->setGeometry(12, 252, 496, 20);
    lblProgressInfo_ = new QLabel(this);
    lblProgressInfo_->setObjectName("lblProgressInfo");
    lblProgressInfo_->setGeometry(12, 278, 496, 22);
    // The progress row stays hidden until a transfer has started, and SelectFile hides it again
    // for a new file.
    pbDownload_->hide();
    lblProgressInfo_->hide();

    btnDownload_ = new QPushButton(this);
    btnDownload_->setObjectName("btnDownload");
    btnDownload_->setGeometry(316, 318, 92, 28);
    connect(btnDownload_, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    btnClose_ = new QPushButton(this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setGeometry(416, 318, 92, 28);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);

    timSend_ = new QTimer(this);
    timSend_->setObjectName("timSend");
    timSend_->setSingleShot(true);
    connect(timSend_, &QTimer::timeout, this, [this] { timSendTimer(); });

    Runner().AddControl(txtFile_);
    Runner().AddControl(Button2_);
    InitLanguage();
}

// Cancels and waits for the same reason as the packet window: the worker may still be inside a
// step of job_.
TfrmGDL::~TfrmGDL() {
    timSend_->stop();
    closing_ = true;
    if (job_ && Runner().Busy()) {
        job_->RequestCancel();
        Runner().WaitForIdle(kDestroyWaitMs);
    }
}

void TfrmGDL::InitLanguage() {
    setWindowTitle(Text(app_, "FormDownloadFile_TSPL_Cpation"));
    gpbSelectFile_->setTitle(Text(app_, "FormGDL_gpbSelectFile"));
    lblImagesList_->setText(Text(app_, "FormDownloadFile_TSPL_lblImagesList"));
    lvDetails_->setHeaderLabels({Text(app_, "FormGDL_lvDetails_Col1"), Text(app_, "FormGDL_lvDetails_Col2"),
                                 Text(app_, "FormGDL_lvDetails_Col3"), Text(app_, "FormGDL_lvDetails_Col4")});
    // The first three columns take 160 + 110 + 110 = 380 of the table's 472 pixels, and the last
    // one stretches over the remaining 92 or so, less the frame.
    lvDetails_->setColumnWidth(0, 160);
    lvDetails_->setColumnWidth(1, 110);
    lvDetails_->setColumnWidth(2, 110);
    btnDownload_->setText(
        Text(app_, running_ ? "FormDownloadFile_TSPL_btnDownload1" : "FormDownloadFile_TSPL_btnDownload"));
    btnClose_->setText(Text(app_, "_Close"));
    ApplyLanguageFont(this, app_.Texts().Font());
    lblProgressInfo_->setGeometry(12, 278, 496, 22);
}

// The old package and its rows are dropped before the new file is read, so a refused file leaves
// an empty table and no package to send. Reading happens directly in this call, not on the runner.
void TfrmGDL::SelectFile(const QString& path) {
    txtFile_->setText(path);
    lvDetails_->clear();
    package_.reset();
    pbDownload_->hide();
    lblProgressInfo_->hide();
    FirmwareLoad load = LoadFirmwareFile(S(path), FirmwareKind::Package);
    if (!load.ok()) {
        ShowFirmwareOutcome(app_.prompter(), app_.Texts(), FileFailure(app_.Texts(), load.check));
        return;
    }
    // Every section stays listed, so the user sees the whole package before it goes out.
    for (const FirmwareSection& s : load.file->sections) {
        // Building the item with the tree as parent adds it as a row and gives the tree ownership,
        // so clear() deletes it later.
        auto* row = new QTreeWidgetItem(lvDetails_);
        row->setText(0, Q(s.name));
        row->setText(1, QString::number(s.bodySize));
        row->setText(2, Q(s.version));
        row->setText(3, QString::number(s.type));
    }
    // Moved only after the loop, which still reads the sections from load.file. A filled package_
    // is also how btnDownloadClick learns that the file was accepted.
    package_ = std::move(*load.file);
}

void TfrmGDL::Button2Click() {
    const QString path = ChooseFirmwareFile(this, app_.Texts(), QStringLiteral("* (*)"));
    if (!path.isEmpty())
        SelectFile(path);
}

void TfrmGDL::showProgress(const FirmwareProgress& progress) {
    pbDownload_->setRange(0, static_cast<int>(std::max<std::uint32_t>(progress.maximum, 1)));
    pbDownload_->setValue(static_cast<int>(progress.position));
    lblProgressInfo_->setText(Q(progress.label));
}

// Start and cancel share the button as in the packet window, but the file is already loaded when
// the run begins. If the field still holds the path of package_, the package in memory is sent
// without reading the file again; if the user has edited the path, it is read first.
void TfrmGDL::btnDownloadClick() {
    if (running_) {
        timSend_->stop();
        running_ = false;
        btnDownload_->setText(Text(app_, "FormDownloadFile_TSPL_btnDownload"));
        if (job_ && Runner().Busy())
            job_->RequestCancel();
        else if (PackageDownload* job = job_.get())
            Runner().RunVoid(QString(), [job] { job->Stop(); });
        return;
    }
    if (Runner().Busy())
        return;
    // A path typed into the field is read as the "..." button would read it.
    if (!package_ || Q(package_->path) != txtFile_->text()) {
        // An empty field is reported as a missing file without trying to load anything.
        if (txtFile_->text().isEmpty()) {
            FirmwareCheck missing;
            missing.problem = FirmwareFileProblem::Missing;
            ShowFirmwareOutcome(app_.prompter(), app_.Texts(), FileFailure(app_.Texts(), missing));
            return;
        }
        SelectFile(txtFile_->text());
        // SelectFile has already shown why the file was refused, so this ends without a second
        // message.
        if (!package_)
            return;
    }
    ProtocolContext ctx = MakeProtocolContext(app_);
    const PackageDownloadOptions options = options_;
    // The job takes its package over, so it gets a copy. package_ stays with the listed rows and
    // can be sent again after a cancel or a failure.
    FirmwareFile package = *package_;
    lastOutcome_.reset();
    Runner().Run<Started<PackageDownload>>(
        QString(),
        [ctx, package = std::move(package), options]() mutable {
            Started<PackageDownload> started;
            // The lambda is mutable so that this move really moves; in a const lambda the captured
            // package would be copied instead.
            started.job = std::make_unique<PackageDownload>(ctx, std::move(package), options);
            started.failed = started.job->Start();
            return started;
        },
        [this](Started<PackageDownload> started) {
            job_ = std::move(started.job);
            if (started.failed) {
                finish(*started.failed);
                return;
            }
            running_ = true;
            btnDownload_->setText(Text(app_, "FormDownloadFile_TSPL_btnDownload1"));
            // The progress row appears only once the start has succeeded, so a failed start shows
            // just its message.
            pbDownload_->show();
            lblProgressInfo_->show();
            showProgress(job_->Progress());
            if (!closing_)
                timSend_->start(kFirmwareTimerMs);
        });
}

// Runs one step per timeout under the same guards as the packet window, and a late timeout after a
// cancel falls through them.
void TfrmGDL::timSendTimer() {
    if (!running_ || !job_ || Runner().Busy())
        return;
    PackageDownload* job = job_.get();
    Runner().Run<FirmwareStep>(
        QString(), [job] { return job->Step(); },
        [this, job](FirmwareStep step) {
            showProgress(step.progress);
            if (step.again) {
                // If the transfer was cancelled or the window closed during the step, the step's
                // wish to go on is dropped and the job is stopped on the runner.
                if (running_ && !closing_)
                    timSend_->start(step.delayMs);
                else
                    Runner().RunVoid(QString(), [job] { job->Stop(); });
                return;
            }
            finish(*step.end);
        });
}

// Only a success clears running_. After a failed step the button still cancels, and that press is
// what stops the job.
void TfrmGDL::finish(const FirmwareOutcome& outcome) {
    lastOutcome_ = outcome;
    if (outcome.kind == FirmwareOutcome::Kind::Success) {
        running_ = false;
        btnDownload_->setText(Text(app_, "FormDownloadFile_TSPL_btnDownload"));
    }
    ShowFirmwareOutcome(app_.prompter(), app_.Texts(), outcome);
}

// Follows the same order as the packet window: block the timer, request the cancel, close, then
// stop the job if the runner is idle.
void TfrmGDL::done(int result) {
    closing_ = true;
    timSend_->stop();
    if (job_ && Runner().Busy())
        job_->RequestCancel();
    ToolDialog::done(result);
    if (job_ && !Runner().Busy())
        job_->Stop();
    running_ = false;
}

// The window lives on the stack and exec returns when it closes, so its destructor runs before
// this function ends. The options are worked out once from the selection at opening, and the
// window keeps its own copy.
void ShowPacketUpdateWindow(AppState& app, const PrinterSelection& selection, QWidget* parent) {
    TfrmDFU_Tulkar window(app, PacketUpdateOptionsFor(selection), parent);
    window.exec();
}

// As above, each call builds a fresh window, so no package, job or outcome carries over from an
// earlier opening.
void ShowPackageDownloadWindow(AppState& app, const PrinterSelection& selection, QWidget* parent) {
    TfrmGDL window(app, PackageDownloadOptionsFor(selection), parent);
    window.exec();
}

} // namespace vorn
