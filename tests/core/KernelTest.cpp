/*
 * Exercises the task kernel with tasks that log their updates and stops to g_log. RunPass is
 * driven one pass at a time: tasks run by ascending priority, and equal priorities run in the
 * order they were added. Kills, suspends, resumes and additions made during a pass take effect at
 * the points these tests pin down. Window messages posted to the platform queue reach MainWndProc
 * and set g_appActive, which decides whether a pass updates anything. Each test starts with a
 * cleared log, the application active, an empty queue and a fresh kernel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CPApplication.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPObjUpdater.h"
#include "platform/system/MessageQueue.h"

namespace {

// Shared by every LogTask; SetUp clears it.
std::vector<std::string> g_log;

class LogTask : public CPTask {
public:
    LogTask(std::string name, int priority) : m_name(std::move(name)) { SetPriority(priority); }
    std::uint32_t GetObjectSize() override { return 16; }
    std::string GetTypeName() override { return "LogTask"; }
    void Update() override
    {
        g_log.push_back(m_name);
        // Lets a test act from inside a task's update, in the middle of a pass.
        if (onUpdate) onUpdate();
    }
    void Stop() override
    {
        g_log.push_back("stop " + m_name);
        // The base Stop still runs after the log entry, so the task really stops.
        CPTask::Stop();
    }
    int GetKind() override { return 3; }

    std::function<void()> onUpdate;

private:
    std::string m_name;
};

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        g_appActive = 1;
        // The queue and window procedure are reset for each test so one test's messages cannot
        // reach the next.
        plat::ResetMessages();
        plat::SetWindowProc(MainWndProc);
        kernel = new CPKernel();
    }
    void TearDown() override
    {
        delete kernel;
        // Deleting the kernel drops its references, and collecting then frees the tasks.
        CPManagedObject::CollectGarbage();
        g_appActive = 1;
        plat::ResetMessages();
    }
    CPPtr<LogTask> Add(const std::string& name, int priority)
    {
        CPPtr<LogTask> t = new LogTask(name, priority);
        EXPECT_TRUE(kernel->AddTask(t));
        return t;
    }

    CPKernel* kernel = nullptr;
};

TEST_F(KernelTest, AscendingPriorityAndInsertionOrderForEquals)
{
    Add("b12", 12);
    Add("c12", 12);
    Add("a10", 10);
    Add("neg", -5);
    Add("d5000", 5000);
    kernel->RunPass();
    // -5 before 10 shows that priorities sort as signed; b12 before c12 keeps the order of adding.
    EXPECT_EQ(g_log, (std::vector<std::string>{"neg", "a10", "b12", "c12", "d5000"}));
}

TEST_F(KernelTest, NullAndFailedStartAreRefused)
{
    EXPECT_FALSE(kernel->AddTask(nullptr));
    CPPtr<LogTask> t = Add("t", 1);
    CPPtr<LogTask> again = t;
    kernel->SuspendTask(t);
    // AddTask refuses a task that is still running, and a suspended task still counts as running.
    EXPECT_FALSE(kernel->AddTask(again));  // still running while suspended
}

TEST_F(KernelTest, KilledTaskIsStoppedAndUnlinkedAtItsNextVisit)
{
    CPPtr<LogTask> a = Add("a", 1);
    Add("b", 2);
    // Kill only marks the task; the kernel stops and unlinks it when its turn comes, before b
    // updates.
    a->Kill();
    kernel->RunPass();
    EXPECT_EQ(g_log, (std::vector<std::string>{"stop a", "b"}));
    EXPECT_FALSE(kernel->IsActive(a.Get()));
    EXPECT_FALSE(a->IsRunning());
}

TEST_F(KernelTest, KillAllEndsTheLoopAndLeavesSuspendedTasks)
{
    Add("a", 1);
    CPPtr<LogTask> s = Add("s", 2);
    kernel->SuspendTask(s);
    kernel->KillAllTasks();
    // Execute returns 0 once the loop ends; only the active task was stopped, and the suspended
    // one stays suspended without a stop.
    EXPECT_EQ(kernel->Execute(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"stop a"}));
    EXPECT_TRUE(kernel->IsSuspended(s.Get()));
}

TEST_F(KernelTest, TasksAddedDuringAPass)
{
    CPPtr<LogTask> later;
    CPPtr<LogTask> earlier;
    CPPtr<LogTask> host = Add("host", 50);
    host->onUpdate = [&] {
        // Adds the two tasks only once, on the host's first update.
        if (later) return;
        later = new LogTask("later", 60);
        earlier = new LogTask("earlier", 40);
        kernel->AddTask(later);
        kernel->AddTask(earlier);
    };
    kernel->RunPass();
    // A task added during a pass runs in that pass if it sorts after the current task; earlier
    // waits for the next pass.
    EXPECT_EQ(g_log, (std::vector<std::string>{"host", "later"}));
    g_log.clear();
    kernel->RunPass();
    EXPECT_EQ(g_log, (std::vector<std::string>{"earlier", "host", "later"}));
}

TEST_F(KernelTest, SuspendAndResumeGoesBehindEqualPriorities)
{
    CPPtr<LogTask> a = Add("a", 12);
    Add("b", 12);
    kernel->SuspendTask(a);
    kernel->RunPass();
    EXPECT_EQ(g_log, std::vector<std::string>{"b"});
    // Resuming places a behind b, the other priority-12 task.
    kernel->ResumeTask(a);
    kernel->ResumeTask(a);  // not suspended any more: nothing
    g_log.clear();
    kernel->RunPass();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(KernelTest, StopThenAddInOneFrameListsOnce)
{
    CPPtr<LogTask> t = Add("t", 10);
    t->Stop();
    // Stopped but not yet unlinked, the task can be added again without appearing twice.
    EXPECT_TRUE(kernel->AddTask(t));
    g_log.clear();
    kernel->RunPass();
    EXPECT_EQ(g_log, std::vector<std::string>{"t"});
    EXPECT_EQ(kernel->GetActiveCount(), 1u);
}

TEST_F(KernelTest, SuspendingTheCurrentTaskDuringItsUpdate)
{
    CPPtr<LogTask> a = Add("a", 1);
    Add("b", 2);
    // Suspending itself during its update leaves that update logged and b still running.
    a->onUpdate = [&] { kernel->SuspendTask(a); };
    kernel->RunPass();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(kernel->IsSuspended(a.Get()));
}

TEST_F(KernelTest, InactiveApplicationUpdatesNothingAndZeroesFrameTime)
{
    Add("a", 1);
    g_frameTime = 0.5f;
    plat::Message m;
    m.kind = plat::Message::Activate;
    m.param = plat::Message::Inactive;
    // The pass that handles this message sets g_appActive to 0, zeroes g_frameTime and updates no
    // task.
    plat::PostMessage(m);
    kernel->RunPass();
    EXPECT_EQ(g_appActive, 0);
    EXPECT_EQ(g_frameTime, 0.0f);
    EXPECT_TRUE(g_log.empty());

    // A click into the window resumes as keyboard activation does.
    m.param = plat::Message::ClickActive;
    plat::PostMessage(m);
    kernel->RunPass();
    EXPECT_EQ(g_appActive, 1);
    EXPECT_EQ(g_log, std::vector<std::string>{"a"});
}

TEST_F(KernelTest, ActivationWhileMinimizedWaitsForTheRestore)
{
    Add("a", 1);
    plat::Message m;
    m.kind = plat::Message::Size;
    m.param = plat::Message::Minimized;
    plat::PostMessage(m);
    kernel->RunPass();
    EXPECT_EQ(g_appActive, 0);
    m.kind = plat::Message::Activate;
    m.param = plat::Message::Active;
    // An activation flagged as minimized leaves the application inactive; only the restoring Size
    // message below makes it active again.
    m.minimized = true;
    plat::PostMessage(m);
    kernel->RunPass();
    EXPECT_EQ(g_appActive, 0);
    m = plat::Message{};
    m.kind = plat::Message::Size;
    m.param = plat::Message::Restored;
    plat::PostMessage(m);
    kernel->RunPass();
    EXPECT_EQ(g_appActive, 1);
}

TEST_F(KernelTest, CloseWhilePausedStillEndsTheLoop)
{
    Add("a", 1);
    g_appActive = 0;
    plat::Message m;
    m.kind = plat::Message::Close;
    plat::PostMessage(m);
    int passes = 0;
    // The pass limit keeps the test from spinning forever; a close must end the loop while paused
    // too.
    while (kernel->RunPass() && ++passes < 100) {
    }
    EXPECT_LT(passes, 100);
    EXPECT_EQ(g_log, std::vector<std::string>{"stop a"});
}

TEST_F(KernelTest, ReleasedObjectsAreCollectedWhileInactive)
{
    struct Gone : CPManagedObject {
        bool* flag;
        explicit Gone(bool* f) : flag(f) {}
        ~Gone() override { *flag = true; }
        std::uint32_t GetObjectSize() override { return 8; }
        std::string GetTypeName() override { return "Gone"; }
    };
    bool deleted = false;
    Add("a", 1);
    g_appActive = 0;
    { CPPtr<Gone> g = new Gone(&deleted); }
    // The object's only reference ended at the brace above, and this pass collects it even though
    // the application is inactive.
    kernel->RunPass();
    EXPECT_TRUE(deleted);
}

TEST_F(KernelTest, MessagesAfterShutdownReachNothing)
{
    CPPtr<LogTask> task = Add("a", 1);
    delete kernel;
    kernel = nullptr;
    ASSERT_FALSE(plat::PeekMessage());
    for (auto kind : {plat::Message::Close, plat::Message::Size, plat::Message::Activate}) {
        plat::Message m;
        m.kind = kind;
        // Calls the window procedure directly, with no kernel left to receive anything.
        MainWndProc(m);
    }
    // The close still asks the loop to end; the kernel it would have told to
    // kill its tasks is gone, and its former task is left alone.
    EXPECT_TRUE(plat::PeekMessage());
    EXPECT_FALSE(task->IsKilled());
    // The window's own state still follows: restored, then deactivated.
    EXPECT_EQ(g_appActive, 0);
    EXPECT_TRUE(g_log.empty());
    // Clears the close left in the queue so the new kernel starts clean.
    plat::ResetMessages();
    kernel = new CPKernel();
    EXPECT_EQ(kernel->GetActiveCount(), 0u);
}

TEST_F(KernelTest, ObjectUpdaterCallsItsTarget)
{
    struct Target {
        int calls = 0;
        void Tick() { ++calls; }
    } target;
    // The updater holds the target by pointer and calls the member function on each pass it runs.
    CPPtr<CPObjUpdater> updater = new CPObjUpdater(0, &target, &Target::Tick);
    updater->SetPriority(30);
    ASSERT_TRUE(kernel->AddTask(updater));
    kernel->RunPass();
    kernel->RunPass();
    EXPECT_EQ(target.calls, 2);
    EXPECT_EQ(updater->GetKind(), 0);
    EXPECT_EQ(updater->GetTypeName(), "CPObjUpdater");
}

}  // namespace
