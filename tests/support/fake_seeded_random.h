#pragma once

#include "engine/random_source.h"

#include <QList>
#include <random>

// Deterministic randomness for long runs: the scripted values first, then a
// seeded generator.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(unsigned seed = 7) : gen_(seed) {}

    double unit() override {
        if (!values.isEmpty()) return values.takeFirst();
        return std::uniform_real_distribution<double>(0.0, 1.0)(gen_);
    }

    QList<double> values;  // each in [0, 1)

private:
    std::mt19937 gen_;
};
