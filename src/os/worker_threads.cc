// SPDX-License-Identifier: MIT
// The threads of run_on_threads, started once and kept: a run after the first wakes the threads
// the first one started, instead of paying for new threads (a large file is read in two passes,
// each on every thread, and starting a thread costs as much as reversing tens of kilobytes).
// Between runs they wait; the process ends with them waiting.

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "os/os.h"
#include "os/start_thread.h"

namespace flip::os {
namespace {

// At most this many threads besides the caller's.
constexpr std::size_t kMostWorkers = 63;

struct Workers {
  std::uint64_t process = process_id();
  std::mutex mutex;
  std::condition_variable wake, done;
  const std::function<void()>* work = nullptr;
  std::size_t started = 0;
  std::size_t run = 0;      // counts the runs; a worker takes part in each at most once
  std::size_t wanted = 0;   // the workers the run asks for
  std::size_t joined = 0;   // and those that took part so far
  std::size_t running = 0;  // and those whose work has not returned yet
  bool busy = false;
};

// Never destroyed: threads may still wait on it while the process ends. A child process made
// by fork has none of its parent's threads, and starts its own.
Workers* g_workers = nullptr;
std::mutex g_workers_mutex;

Workers& workers() {
  std::lock_guard lock(g_workers_mutex);
  if (g_workers == nullptr || g_workers->process != process_id()) g_workers = new Workers;
  return *g_workers;
}

void serve(void* arg) {
  Workers& w = *static_cast<Workers*>(arg);
  std::unique_lock lock(w.mutex);
  std::size_t seen = 0;
  for (;;) {
    w.wake.wait(lock, [&] { return w.run != seen; });
    seen = w.run;
    if (w.joined == w.wanted) continue;
    ++w.joined;
    const std::function<void()>& work = *w.work;
    lock.unlock();
    work();
    lock.lock();
    if (--w.running == 0) w.done.notify_one();
  }
}

}  // namespace

std::size_t run_on_threads(std::size_t threads, const std::function<void()>& work) {
  Workers& w = workers();
  std::unique_lock lock(w.mutex);
  // A run from within a run's work gets the calling thread alone.
  if (w.busy || threads <= 1) {
    lock.unlock();
    work();
    return 1;
  }
  const std::size_t wanted = std::min(threads - 1, kMostWorkers);
  while (w.started < wanted && start_thread(serve, &w)) ++w.started;
  w.busy = true;
  w.work = &work;
  w.wanted = std::min(wanted, w.started);
  w.joined = 0;
  w.running = w.wanted;
  ++w.run;
  lock.unlock();
  w.wake.notify_all();
  work();
  lock.lock();
  w.done.wait(lock, [&] { return w.running == 0; });
  w.busy = false;
  return w.wanted + 1;
}

}  // namespace flip::os
