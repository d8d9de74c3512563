#pragma once
// Fixtures of the window tests: the Qt application (offscreen), a program folder with the shipped
// catalogue and language files, the in-process simulator behind a TCP port, the real SDK transports,
// a recording prompter, and the main window built on them. Windows are saved as PNG files into
// $VORN_SCREENSHOT_DIR when it is set, so anyone can look at them without a display.

#include "app/app_state.h"
#include "device/fake_sdk.h"
#include "device/printer_link.h"
#include "device/system_sdk.h"
#include "device/traffic_recorder.h"
#include "gui/main_window.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/prompter.h"
#include "sim/simulator.h"
#include "unit/platform/scoped_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn::test {

inline QApplication& GuiApp() {
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps its settings in the user's config folder: the tests' go to a folder of their
    // own, never to the settings of the user running them.
    static const bool privateConfig = [] {
        static std::string folder =
            (std::filesystem::temp_directory_path() / ("vorn-gui-config-" + std::to_string(::getpid())))
                .string();
        std::filesystem::create_directories(folder);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    (void)privateConfig;
    if (!qApp)
        new QApplication(argc, argv); // lives for the whole test program
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

/// Saves `window` as <name>.png into $VORN_SCREENSHOT_DIR (nothing when it is not set).
inline void SaveScreenshot(QWidget* window, const std::string& name) {
    const QString dir = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + "/" + QString::fromStdString(name) + ".png");
}

/// Runs `action` on the next modal window once the event loop shows it (a dialog opened by exec()).
/// If no modal window shows up within `timeoutMs`, the action is not run and `missed` is set.
/// `ran` (when given) is set once the action has run.
inline void WhenModalShown(std::function<void(QWidget*)> action, std::shared_ptr<bool> missed = {},
                           int timeoutMs = 5000, std::shared_ptr<bool> ran = {}) {
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, waited, missed, timeoutMs, ran] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
            if (ran)
                *ran = true;
            return;
        }
        *waited += 10;
        if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            if (missed)
                *missed = true;
        }
    });
    timer->start();
}

template <typename T> T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

/// While it lives, records which threads wrote to the printer through `link` (through the link's
/// one traffic hook); the recorder the link had before comes back at the end.
class LinkWriters : public TrafficMasker {
public:
    explicit LinkWriters(PrinterLink& link)
        : link_(link), previous_(link.Traffic()), recorder_(*this, systemClock()) {
        link_.SetTrafficRecorder(&recorder_);
    }
    ~LinkWriters() override { link_.SetTrafficRecorder(previous_); }

    std::vector<std::uint8_t> Mask(TrafficDirection direction, std::string_view,
                                   std::span<const std::uint8_t> bytes) override {
        if (direction == TrafficDirection::Tx) {
            std::lock_guard lock(mutex_);
            threads_.insert(std::this_thread::get_id());
        }
        return {bytes.begin(), bytes.end()};
    }

    /// Success when something was written and none of it from the calling (GUI) thread.
    ::testing::AssertionResult NoneOnThisThread() const {
        std::lock_guard lock(mutex_);
        if (threads_.empty())
            return ::testing::AssertionFailure() << "nothing was written to the printer";
        if (threads_.count(std::this_thread::get_id()) != 0)
            return ::testing::AssertionFailure() << "written from the GUI thread";
        return ::testing::AssertionSuccess();
    }

private:
    PrinterLink& link_;
    TrafficRecorder* previous_;
    TrafficRecorder recorder_;
    mutable std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

/// Empty when the label `name` shows its whole text, else what is cut: a label narrower than its
/// text shows only its first letters.
inline std::string CutText(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(QString::fromUtf8(name));
    if (label == nullptr)
        return std::string("no label ") + name;
    if (label->text().isEmpty())
        return std::string(name) + " is empty";
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (label->height() >= needed)
            return {};
        return std::string(name) + " is " + std::to_string(label->height()) + " px high for \"" +
               label->text().toStdString() + "\" (" + std::to_string(needed) + " px)";
    }
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    if (label->width() >= needed)
        return {};
    return std::string(name) + " is " + std::to_string(label->width()) + " px wide for \"" +
           label->text().toStdString() + "\" (" + std::to_string(needed) + " px)";
}

/// Chooses the item `text` of a pick-only box as the user does (the change handlers run).
inline void Choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

/// A program folder: prog/ with files/ copied from the shipped data, a user data folder and a
/// developer marker folder without markers (a user machine).
class ProgramFolder {
public:
    ProgramFolder() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() /
                ("vorn-gui-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "prog" / "files");
        std::filesystem::create_directories(root_ / "user");
        std::filesystem::copy(
            std::filesystem::path(VORN_SOURCE_DIR) / "data" / "files", root_ / "prog" / "files",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(root_ / "prog" / "files" / "PrinterList.txt");
        ini::clearCache();
    }
    ~ProgramFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::string ExeDir() const { return (root_ / "prog").string() + "/"; }
    std::string FilesDir() const { return ExeDir() + "files/"; }
    std::string UserDir() const { return (root_ / "user").string() + "/"; }
    std::string DevDir() const { return (root_ / "dev").string() + "/"; }
    std::string ListPath() const { return FilesDir() + "PrinterList.txt"; }

    void WriteList(const std::vector<std::string>& lines) const {
        std::ofstream out(ListPath(), std::ios::binary | std::ios::trunc);
        for (const auto& line : lines)
            out << line << "\r\n";
    }
    std::string ReadList() const {
        std::ifstream in(ListPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /// The non-empty lines of the list file.
    std::vector<std::string> ListLines() const {
        std::vector<std::string> lines;
        std::string text = ReadList(), line;
        for (char c : text) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty())
                    lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        if (!line.empty())
            lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path root_;
};

/// The main window of a program folder, on the real transports, with the simulator listening on
/// 127.0.0.1. Serial and parallel port lists are fixed by the test.
class MainWindowFixture : public testing::Test {
protected:
    MainWindowFixture() {
        GuiApp();
        // Each test starts as a first run: no window settings of an earlier test.
        configHome_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (folder.UserDir() + "config").c_str());
    }
    ~MainWindowFixture() override {
        window.reset();
        app.reset();
    }

    /// "NET,127.0.0.1:<port>" of the simulator (started on first use).
    std::string SimPort() {
        if (!sim.running()) {
            std::string error;
            EXPECT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
        }
        return "NET,127.0.0.1:" + std::to_string(sim.port());
    }

    /// Writes the printer list, creates the application and the window and shows it (the build).
    void Open(const std::vector<std::string>& lines, std::vector<std::string> args = {}) {
        if (!lines.empty())
            folder.WriteList(lines);
        args.insert(args.begin(), "vorn-utility");
        AppEnvironment env{args,
                           folder.ExeDir(),
                           "",
                           DeveloperMarkers::Below(folder.DevDir(), folder.ExeDir()),
                           folder.UserDir(),
                           1033,
                           sdks.set(),
                           prompter,
                           systemClock(),
                           systemWallClock()};
        app = std::make_unique<AppState>(env);
        const PortLister ports = [this](std::string_view kind) {
            portKindsListed.emplace_back(kind);
            return kind == "COM" ? serialPorts : kind == "LPT" ? parallelPorts : std::vector<std::string>{};
        };
        window = std::make_unique<T_frmMain_Label>(*app, usb, ports);
        window->show();
        ASSERT_TRUE(window->Built());
    }

    QPushButton* Button(const char* name) { return Find<QPushButton>(window.get(), name); }

    /// The printer list, a click on its row `row`, and the selected row (-1: none).
    QTreeWidget* List() { return Find<QTreeWidget>(window.get(), "lvPrinterList"); }

    void ClickRow(int row) {
        QTreeWidget* list = List();
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
    }

    int SelectedRow() {
        const auto items = List()->selectedItems();
        return items.isEmpty() ? -1 : List()->indexOfTopLevelItem(items.front());
    }

    /// Clicks a button of the main window and waits until the exchange it started has ended and its
    /// result is shown.
    void Click(const char* name) {
        QTest::mouseClick(Button(name), Qt::LeftButton);
        EXPECT_TRUE(window->Runner().WaitForIdle(20000)) << name << " still running";
    }

    /// Clicks a button of the main window whose handler opens a modal window, and runs `inModal` in it.
    /// Fails the test when no modal window appeared.
    /// The button may first run an exchange on the window's runner; the modal window opens when it
    /// ends. Returns once the modal window was handled (or never came) and the runner is idle.
    void ClickIntoModal(QAbstractButton* button, std::function<void(QWidget*)> inModal) {
        auto missed = std::make_shared<bool>(false);
        auto ran = std::make_shared<bool>(false);
        WhenModalShown(std::move(inModal), missed, 5000, ran);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return *ran || *missed; }, 20000));
        EXPECT_TRUE(window->Runner().WaitForIdle(20000));
        EXPECT_FALSE(*missed) << "no modal window opened by " << button->objectName().toStdString();
    }

    std::vector<PromptRecord> Prompts(PromptRecord::Kind kind) const { return prompter.recordsOf(kind); }

    ProgramFolder folder;
    sim::Simulator sim;
    RecordingPrompter prompter;
    SystemSdks sdks;
    FakeUsbDeviceList usb;
    std::vector<std::string> serialPorts;
    std::vector<std::string> parallelPorts;
    /// The kinds the printer manager asked the system for, in order (only COM and LPT are listed).
    std::vector<std::string> portKindsListed;
    std::unique_ptr<AppState> app;
    std::unique_ptr<T_frmMain_Label> window;

private:
    std::unique_ptr<ScopedEnv> configHome_;
};

} // namespace vorn::test
