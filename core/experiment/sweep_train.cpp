/*
 * Holds how many sweeps the train is to make and how many are recorded: Start clamps its inputs,
 * and SweepRecorded ends the train at the count.
 */
#include "sweep_train.h"

#include <algorithm>
#include <cmath>

namespace tav {

void SweepTrain::Start(int32_t count, double interval) {
    count_ = std::clamp(count, 1, MaxCount);
    interval_ = std::isfinite(interval) ? std::clamp(interval, 0.0, MaxInterval) : 0.0;
    recorded_ = 0;
    lastStart_ = 0;
}

void SweepTrain::SweepRecorded() {
    if (!running())
        return;
    ++recorded_;
    if (recorded_ >= count_)
        Stop();
}

} // namespace tav
