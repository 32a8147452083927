#pragma once
// The source of the draw's one random number, injectable for tests.

#include <QtGlobal>

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A number drawn uniformly from [0, 1) with 53 bits of resolution.
    virtual double unit() = 0;
};

// The system's random generator.
class SystemRandom final : public RandomSource {
public:
    double unit() override;
};
