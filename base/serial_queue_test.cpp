#include "base/serial_queue.h"

#include "testing/manual_queue_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace tapegrove {
namespace {

using namespace std::chrono_literals;
using testkit::ManualQueueClock;

TEST(SerialQueueTest, RunsJobsInPostingOrderOnOneOtherThread)
{
    SerialQueue queue;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 200; ++i)
        queue.post([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    queue.postAndWait([] {});
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 200);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, PostAndWaitRethrowsAndRunsInlineOnTheWorker)
{
    SerialQueue queue;
    EXPECT_THROW(queue.postAndWait([] { throw std::runtime_error("x"); }), std::runtime_error);
    bool nested = false;
    bool onWorker = false;
    queue.postAndWait([&] {
        onWorker = queue.isCurrent();
        queue.postAndWait([&] { nested = true; }); // would deadlock if it queued
    });
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(nested);
    // A job that throws after post() is dropped; the queue goes on.
    queue.post([] { throw std::runtime_error("dropped"); });
    int after = 0;
    queue.postAndWait([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

TEST(SerialQueueTest, DestructionRunsEveryPostedJobFirst)
{
    std::atomic<int> done = 0;
    std::atomic<bool> release = false;
    {
        SerialQueue queue;
        queue.post([&] {
            while (!release)
                std::this_thread::yield();
            ++done;
        });
        for (int i = 0; i < 50; ++i)
            queue.post([&] { ++done; });
        release = true;
    }
    EXPECT_EQ(done, 51);
}

TEST(SerialQueueTest, TimerTicksFollowTheInjectedClock)
{
    ManualQueueClock clock;
    SerialQueue queue(clock);
    std::atomic<int> ticks = 0;
    const auto ticksAfter = [&](ManualQueueClock::Duration step) {
        clock.advance(step);
        queue.postAndWait([] {});
        return ticks.load();
    };

    queue.startTimer(5ms, [&] { ++ticks; });
    EXPECT_TRUE(queue.timerRunning());
    struct Step {
        ManualQueueClock::Duration advance;
        int ticks;
    };
    const std::vector<Step> steps = {
        {0ms, 0},  {4ms, 0}, {1ms, 1}, {4ms, 1}, {1ms, 2}, // one interval after the start, then every interval
        {26ms, 3},                                         // ticks missed while nobody looked are merged
        {4ms, 3},  {1ms, 4},                               // and the next follows one interval after that tick
    };
    for (const Step& step : steps)
        EXPECT_EQ(ticksAfter(step.advance), step.ticks);

    queue.stopTimer();
    EXPECT_FALSE(queue.timerRunning());
    EXPECT_EQ(ticksAfter(50ms), 4);

    queue.startTimer(500ms, [&] { ticks += 10; });
    EXPECT_EQ(ticksAfter(499ms), 4);
    EXPECT_EQ(ticksAfter(1ms), 14);
}

TEST(SerialQueueTest, ATickDueBeforeAJobRunsBeforeItAndATickCanStopTheTimer)
{
    ManualQueueClock clock;
    SerialQueue queue(clock);
    std::vector<std::string> events;
    int ticks = 0;
    queue.startTimer(10ms, [&] {
        events.push_back("tick");
        if (++ticks == 3)
            queue.stopTimer();
    });
    clock.advance(10ms);
    queue.post([&] { events.push_back("job"); });
    queue.postAndWait([] {});
    EXPECT_EQ(events, (std::vector<std::string>{"tick", "job"}));

    for (int i = 0; i < 5; ++i) {
        clock.advance(10ms);
        queue.postAndWait([] {});
    }
    EXPECT_EQ(events, (std::vector<std::string>{"tick", "job", "tick", "tick"}));
    EXPECT_FALSE(queue.timerRunning());
}

TEST(SerialQueueTest, DestructionWithARunningTimerDoesNotWaitForIt)
{
    int ticks = 0;
    {
        SerialQueue queue;
        queue.startTimer(std::chrono::hours(1), [&] { ++ticks; });
    }
    EXPECT_EQ(ticks, 0);
}

} // namespace
} // namespace tapegrove
