#pragma once
// What every benchmark here measures with: the processor time of the calling thread, and the
// median of per-round figures.
#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

// CPU time of this thread (user and system) in milliseconds, so that other processes on a busy
// machine do not skew the comparison.
inline double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The median of `v` (the upper one of an even count); `v` must not be empty.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
