// The worker mechanism of the windows: work runs off the GUI thread, the window stays usable and
// refuses a second start, the result comes back on the GUI thread, and a question the work asks is
// shown on the GUI thread.

#include "gui/exchange_runner.h"
#include "gui/qt_prompter.h"
#include "gui/tool_dialog.h"
#include "gui_test_support.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace vorn {
namespace {

class ExchangeRunnerTest : public testing::Test {
protected:
    ExchangeRunnerTest() {
        window.resize(200, 100);
        button = new QPushButton("go", &window);
        status = new QLabel("idle", &window);
        runner = new ExchangeRunner(&window, status);
        runner->AddControl(button);
        window.show();
    }

    bool appReady = (test::GuiApp(), true); // the application before any widget
    QWidget window;
    QPushButton* button;
    QLabel* status;
    ExchangeRunner* runner;
};

/// A gate the work waits at, so the test can look at the window while the work runs.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
};

TEST_F(ExchangeRunnerTest, WorkRunsOffTheGuiThreadAndTheResultComesBackOnIt) {
    Gate gate;
    std::thread::id workThread;
    std::thread::id doneThread;
    int result = 0;
    ASSERT_TRUE(runner->Run<int>(
        "reading",
        [&] {
            workThread = std::this_thread::get_id();
            gate.Wait();
            return 42;
        },
        [&](int value) {
            doneThread = std::this_thread::get_id();
            result = value;
        }));

    // While the work runs the window is busy and usable: status shown, controls off, no second start.
    EXPECT_TRUE(runner->Busy());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(status->text(), "reading");
    EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
    EXPECT_FALSE(runner->RunVoid("again", [] {})) << "a second start is refused";
    QCoreApplication::processEvents(); // repaints and other events go on meanwhile

    gate.Open();
    ASSERT_TRUE(runner->WaitForIdle(5000));
    EXPECT_EQ(result, 42);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(runner->LastWorkerThread(), workThread);
    EXPECT_EQ(doneThread, std::this_thread::get_id());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(status->text(), "idle");
    EXPECT_NE(window.cursor().shape(), Qt::BusyCursor);
}

TEST_F(ExchangeRunnerTest, AControlDisabledBeforeStaysDisabledAfter) {
    button->setEnabled(false);
    ASSERT_TRUE(runner->RunVoid("x", [] {}));
    ASSERT_TRUE(runner->WaitForIdle(5000));
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(ExchangeRunnerTest, PostedProgressArrivesOnTheGuiThreadInOrder) {
    std::vector<int> seen;
    std::vector<bool> onGui;
    ASSERT_TRUE(runner->RunVoid("rows", [&] {
        for (int i = 0; i < 3; ++i)
            runner->Post([&, i] {
                seen.push_back(i);
                onGui.push_back(QThread::currentThread() == qApp->thread());
            });
    }));
    ASSERT_TRUE(runner->WaitForIdle(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(onGui, (std::vector<bool>{true, true, true}));
}

TEST_F(ExchangeRunnerTest, AQuestionAskedByTheWorkIsShownOnTheGuiThread) {
    QtPrompter prompter(&window);
    std::atomic<bool> answer{false};
    std::thread::id boxThread;
    test::WhenModalShown([&](QWidget* modal) {
        boxThread = std::this_thread::get_id();
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    ASSERT_TRUE(runner->RunVoid("asking", [&] { answer = prompter.confirm("title", "go on?"); }));
    ASSERT_TRUE(runner->WaitForIdle(10000));
    EXPECT_TRUE(answer);
    EXPECT_EQ(boxThread, std::this_thread::get_id());
}

TEST_F(ExchangeRunnerTest, AToolWindowClosedMidExchangeWaitsForItThenCloses) {
    Gate gate;
    bool doneRan = false;
    ToolDialog dialog;
    dialog.show();
    ASSERT_TRUE(dialog.Runner().RunVoid(
        "x", [&] { gate.Wait(); }, [&] { doneRan = true; }));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Open();
    });
    dialog.reject(); // Escape or the title bar's close
    opener.join();
    EXPECT_FALSE(dialog.Runner().Busy());
    EXPECT_TRUE(doneRan) << "the window was still there when the exchange ended";
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ExchangeRunnerTest, ARunnerDestroyedMidExchangeWaitsAndRunsNothingOfTheWindow) {
    Gate gate;
    bool doneRan = false;
    auto* scratch = new QWidget;
    auto* own = new ExchangeRunner(scratch);
    ASSERT_TRUE(own->RunVoid(
        "x", [&] { gate.Wait(); }, [&] { doneRan = true; }));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Open();
    });
    delete scratch; // the window goes while its exchange still runs
    opener.join();
    EXPECT_FALSE(doneRan);
}

} // namespace
} // namespace vorn
