#pragma once

#include <QRandomGenerator>

// Randomness for the wheel (shuffles, the landing slot, laps and spin length).
class Random {
public:
    virtual ~Random() = default;
    // A uniform double in [0, 1).
    virtual double uniform() = 0;
    // A uniform integer in [lo, hi], both ends included (lo <= hi).
    virtual int between(int lo, int hi) = 0;
};

class SystemRandom final : public Random {
public:
    double uniform() override { return QRandomGenerator::global()->generateDouble(); }
    int between(int lo, int hi) override { return lo + int(QRandomGenerator::global()->bounded(quint32(hi - lo) + 1u)); }
};
