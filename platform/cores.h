// The processors this process may run on, and keeping a thread to some of them.
#pragma once

#include <vector>

int usable_cores();  // as taskset or a container leaves them; at least 1

std::vector<int> allowed_cpus();  // the processors this thread may run on, lowest first
int current_cpu();                // the one this thread runs on now; -1: unknown

// From now on this thread runs only on those processors; quietly nothing where the system
// refuses (a processor taken away meanwhile).
void run_this_thread_on(const std::vector<int>& cpus);
