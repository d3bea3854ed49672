/*
 * Pulls a run count out of the command line and sums up the figures gathered over those runs as
 * minimum, median and maximum against a target.
 */
#include "bench/common/bench_runs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kel::bench {

int takeRuns(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") != 0) {
            continue;
        }
        int runs = 0;
        // A missing value becomes empty text, which from_chars rejects, so a trailing "--runs"
        // exits with the message.
        const char* text = i + 1 < argc ? argv[i + 1] : "";
        const char* end = text + std::strlen(text);
        const auto [at, error] = std::from_chars(text, end, runs);
        // The at != end test rejects trailing text such as "5x".
        if (error != std::errc() || at != end || runs < 1 || runs > 1000) {
            std::fprintf(stderr, "--runs takes a count from 1 to 1000, not \"%s\"\n", text);
            std::exit(2);
        }
        // Shifts the remaining arguments down over the flag and its value; only the first "--runs"
        // is taken, and argv stays null-terminated.
        std::copy(argv + i + 2, argv + argc, argv + i);
        argc -= 2;
        argv[argc] = nullptr;
        return runs;
    }
    return 1;
}

void Figures::print(const std::string& name, double target, const std::string& unit) const {
    if (figures_.empty()) {
        return;
    }
    std::vector<double> sorted = figures_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // For figures {3, 1, 2, 4}, sorted to {1, 2, 3, 4}, n is 4 and the median is (2 + 3) / 2 =
    // 2.5.
    const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    const char* u = unit.c_str();
    std::printf(
        "%s over %zu run%s: min %.2f%s, median %.2f%s, max %.2f%s (target: at most %.2f%s)\n",
        name.c_str(), n, n == 1 ? "" : "s", sorted.front(), u, median, u, sorted.back(), u, target,
        u);
}

}  // namespace kel::bench
