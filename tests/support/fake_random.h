#pragma once

#include "platform/core/random.h"

#include <QList>
#include <random>

// Deterministic randomness: a seeded generator, or scripted values taken
// first (uniforms and integers from their own queues; an integer outside
// the asked range is clamped into it).
class FakeRandom final : public Random {
public:
    explicit FakeRandom(unsigned seed = 7) : gen_(seed) {}

    double uniform() override
    {
        if (!uniforms.isEmpty())
            return uniforms.takeFirst();
        return std::uniform_real_distribution<double>(0.0, 1.0)(gen_);
    }
    int between(int lo, int hi) override
    {
        if (!ints.isEmpty())
            return qBound(lo, ints.takeFirst(), hi);
        return std::uniform_int_distribution<int>(lo, hi)(gen_);
    }

    QList<double> uniforms;
    QList<int> ints;

private:
    std::mt19937 gen_;
};
