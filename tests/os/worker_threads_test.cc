// SPDX-License-Identifier: MIT
// run_on_threads: the work runs on that many threads at once, a later run is served by the
// threads the first one started, and a run from within a run's work stays on its thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "os/os.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace flip::os {
namespace {

// A number of the calling thread's own, never given to another thread: the system may give a
// new thread the id of one that ended.
int thread_number() {
  static std::atomic<int> last{0};
  thread_local const int number = ++last;
  return number;
}

// Runs `threads` at once and returns the numbers of the threads that ran, or nothing when they
// did not all run at the same time within a generous wait.
std::set<int> run_together(std::size_t threads) {
  std::mutex mutex;
  std::condition_variable all_in;
  std::set<int> ids;
  bool together = true;
  const std::size_t ran = run_on_threads(threads, [&] {
    std::unique_lock lock(mutex);
    ids.insert(thread_number());
    all_in.notify_all();
    if (!all_in.wait_for(lock, std::chrono::seconds(20), [&] { return ids.size() == threads; })) {
      together = false;
    }
  });
  if (ran != threads || !together) return {};
  return ids;
}

TEST(WorkerThreadsTest, RunsOnEveryThreadAtOnceAndKeepsTheThreadsForTheNextRun) {
  const std::set<int> first = run_together(4);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_TRUE(first.count(thread_number()));
  // The same workers serve every later run, as many of them as it asks for.
  EXPECT_EQ(run_together(4), first);
  const std::set<int> fewer = run_together(2);
  ASSERT_EQ(fewer.size(), 2u);
  for (const auto& id : fewer) EXPECT_TRUE(first.count(id));
  // More than before starts only the ones missing.
  const std::set<int> more = run_together(6);
  ASSERT_EQ(more.size(), 6u);
  for (const auto& id : first) EXPECT_TRUE(more.count(id));
}

TEST(WorkerThreadsTest, OneThreadAndARunWithinARunStayOnTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  EXPECT_EQ(run_on_threads(1, [&] { ran_on = std::this_thread::get_id(); }), 1u);
  EXPECT_EQ(ran_on, caller);

  std::mutex mutex;
  std::size_t inner_runs = 0, inner_counts = 0;
  run_on_threads(3, [&] {
    std::thread::id inner_on;
    const std::size_t n = run_on_threads(3, [&] { inner_on = std::this_thread::get_id(); });
    std::lock_guard lock(mutex);
    inner_counts += n;
    inner_runs += inner_on == std::this_thread::get_id() ? 1 : 0;
  });
  EXPECT_EQ(inner_counts, 3u);
  EXPECT_EQ(inner_runs, 3u);
}

#if !defined(_WIN32)
// A child made by fork has none of its parent's threads: it must start its own, not wait for
// the parent's.
TEST(WorkerThreadsTest, AForkedChildStartsThreadsOfItsOwn) {
  if (std::getenv("FLIP_UNDER_EMULATOR") != nullptr) {
    GTEST_SKIP() << "qemu-user hangs starting a thread in a child forked from a threaded process";
  }
  ASSERT_EQ(run_together(3).size(), 3u);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);
    ::_exit(run_together(3).size() == 3 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace flip::os
