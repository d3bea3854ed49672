// A benchmark's figure over several runs in one call: a figure that is fast
// in some runs and slow in others shows as such, not as whichever run
// happened to be measured.
#pragma once

#include <string>
#include <vector>

namespace kel::bench {

// Takes "--runs N" out of the arguments (wherever it stands) and returns N;
// 1 without it. Exits with a message when N is not a count from 1 to 1000.
int takeRuns(int& argc, char** argv);

class Figures {
public:
    void add(double figure) { figures_.push_back(figure); }
    // "NAME over N runs: min A, median B, max C (target: at most T)".
    void print(const std::string& name, double target, const std::string& unit = "") const;

private:
    std::vector<double> figures_;
};

}  // namespace kel::bench
