#pragma once

// The figures the benchmarks print: medians of timed runs, and the spread of a series of samples.

#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <functional>

// The middle sample, or the mean of the two middle ones for an even count; 0 without samples.
template <typename Container>
double median(Container samples)
{
    std::sort(samples.begin(), samples.end());
    const auto n = samples.size();
    if (n == 0)
        return 0;
    return n % 2 ? double(samples[n / 2]) : (double(samples[n / 2 - 1]) + double(samples[n / 2])) / 2;
}

// Median milliseconds of `runs` calls of `work`.
inline double medianMs(int runs, const std::function<void()> &work)
{
    QList<double> samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        samples.append(timer.nsecsElapsed() / 1e6);
    }
    return median(samples);
}

// "<what>: median 1.23 ms, p90 2.34 ms, max 3.45 ms (90 samples)" for a non-empty series.
inline void reportSamples(const char *what, QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("%s: median %.2f ms, p90 %.2f ms, max %.2f ms (%lld samples)\n", what,
                samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.last(),
                static_cast<long long>(samples.size()));
}
