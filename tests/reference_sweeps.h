#pragma once

// The sweeps an independent implementation of the model computed (tests/data/README.md): for
// each, its quanta, its spontaneous quanta and the 1024 sample counts of channel 0.

#include <fstream>
#include <string>
#include <vector>

namespace tav::testing {

struct ReferenceSweep {
    int quanta = 0;
    int minis = 0;
    std::vector<int> counts;
};

// The sweeps of tests/data/`name`; empty when it cannot be read.
inline std::vector<ReferenceSweep> LoadReference(const std::string& name) {
    std::ifstream in(std::string(TAV_TEST_DATA) + "/" + name);
    std::vector<ReferenceSweep> sweeps;
    std::string word;
    while (in >> word) {
        if (word != "sweep")
            continue;
        ReferenceSweep s;
        int k = 0;
        in >> k >> word >> s.quanta >> word >> s.minis; // "k quanta Q minis M"
        for (int i = 0; i < 1024; ++i) {
            int c = 0;
            in >> c;
            s.counts.push_back(c);
        }
        sweeps.push_back(s);
    }
    return sweeps;
}

} // namespace tav::testing
