// SPDX-License-Identifier: MIT
#pragma once

// The one thing each system does its own way for the workers of run_on_threads.

namespace flip::os {

// Starts a thread that runs `entry(arg)`, with a small stack and none of the signals that the
// process holds or handles on its main thread; it is never joined. False when the system would
// start no more.
bool start_thread(void (*entry)(void*), void* arg);

}  // namespace flip::os
