/*
 * Exercises a queue that copies fixed-size elements in and out through pointers, once with a
 * capacity argument of 0, which lets it grow, and otherwise with a fixed capacity. The first two
 * tests run on one thread and pass false as the wait flag, so a full or empty queue answers at
 * once. The last test passes true and lets four threads block on each other.
 */
#include "Runtime/Threads/ThreadsafeQueue.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(ThreadsafeQueueTests, GrowableQueueDoublesOnThe33rdPushKeepingWrappedOrder)
{
    ThreadsafeQueue queue(sizeof(int), 0);
    EXPECT_EQ(33, queue.GetCapacity());

    // Move the indices forward so that the next 32 elements wrap around.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(queue.Push(&i, false));
    int value = 0;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(queue.Pop(&value, false));

    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(queue.Push(&i, false));
    EXPECT_EQ(33, queue.GetCapacity());
    EXPECT_EQ(32, queue.Count());

    int thirtyThird = 32;
    // One slot always stays free, so 32 elements fill 33 slots and this push has to double them to
    // 66.
    ASSERT_TRUE(queue.Push(&thirtyThird, false));
    EXPECT_EQ(66, queue.GetCapacity());
    EXPECT_EQ(33, queue.Count());

    for (int i = 0; i <= 32; ++i)
    {
        ASSERT_TRUE(queue.Pop(&value, false));
        EXPECT_EQ(i, value);
    }
    EXPECT_FALSE(queue.Pop(&value, false));
}

TEST(ThreadsafeQueueTests, FixedQueueHoldsCapacityMinusOneAndRefusesWithoutWaiting)
{
    ThreadsafeQueue queue(sizeof(int), 4);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.Push(&i, false));
    int extra = 3;
    EXPECT_FALSE(queue.Push(&extra, false));
    EXPECT_EQ(3, queue.Count());
    EXPECT_EQ(4, queue.GetCapacity());
}

// Two producers and two consumers through a tiny fixed queue, so both sides
// wait on their semaphores; every element arrives exactly once.
TEST(ThreadsafeQueueTests, ProducersAndConsumersHandOverEveryElement)
{
    const int kPerProducer = 2000;
    ThreadsafeQueue queue(sizeof(int), 3);
    std::vector<long long> sums(2, 0);
    std::vector<std::thread> threads;
    for (int p = 0; p < 2; ++p)
    {
        threads.emplace_back([&queue, p] {
            for (int i = 1; i <= kPerProducer; ++i)
            {
                int value = p * kPerProducer + i;
                queue.Push(&value, true);
            }
        });
    }
    for (int c = 0; c < 2; ++c)
    {
        // Each consumer pops exactly as many elements as one producer pushes, so the 4000 pops
        // match the 4000 pushes and no thread is left waiting.
        threads.emplace_back([&queue, &sums, c] {
            for (int i = 0; i < kPerProducer; ++i)
            {
                int value = 0;
                queue.Pop(&value, true);
                // Each consumer adds to its own entry, so the sums need no lock.
                sums[c] += value;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // The producers send 1 to 2000 and 2001 to 4000, so the total must be 4000 * 4001 / 2 =
    // 8002000.
    long long n = 2LL * kPerProducer;
    EXPECT_EQ(n * (n + 1) / 2, sums[0] + sums[1]);
    EXPECT_EQ(0, queue.Count());
}
