#pragma once

#include "engine/random_source.h"

#include <QList>

// A random source that returns the given values in turn (the last one repeats).
class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(QList<double> values = {0.0}) : values_(std::move(values)) {}
    double unit() override {
        const double v = values_.value(next_, values_.isEmpty() ? 0.0 : values_.last());
        if (next_ < values_.size()) ++next_;
        return v;
    }

private:
    QList<double> values_;
    qsizetype next_ = 0;
};
