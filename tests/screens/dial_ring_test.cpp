// The dial's ring kept between renders: moving only the arc's end recomputes a small span,
// and the image is then the same, pixel for pixel, as one computed afresh.
#include "kit/dial_arc.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {
// A step that gives only its progress keeps density 1 and the first look, so {0.3 + sec, 1, true}
// moves the end by a second and swaps the look in one render.
struct Step {
    qreal progress;
    qreal dpr = 1;
    bool otherLook = false;
};

// The two looks share no value: the leading number, the faint white and both gradient colours
// differ, so pixels kept from one look would not match the other.
WFDialArc::Look lookOf(bool other) {
    if (other) return {6, QColor::fromRgbF(1, 1, 1, 0.1), {{0, QColor(240, 120, 90, 150)}, {1, QColor(240, 120, 90)}}};
    return {8, QColor::fromRgbF(1, 1, 1, 0.07), {{0, QColor(40, 200, 150, 140)}, {1, QColor(40, 200, 150)}}};
}
}  // namespace

// One ring lives through all steps of a case, so a pixel left stale by one partial update is still
// there to be caught at a later step.
TEST(DialRing, KeptRingMatchesAFreshOneAfterEveryStep) {
    const qreal sec = 1.0 / 1500;  // a second of a 25-minute block
    const struct {
        const char *name;
        QList<Step> steps;
    } cases[] = {
        {"seconds forward", {{0.1}, {0.1 + sec}, {0.1 + 2 * sec}, {0.1 + 3 * sec}, {0.1 + 30 * sec}}},
        {"seconds at twice the density", {{0.4, 2}, {0.4 + sec, 2}, {0.4 + 2 * sec, 2}}},
        {"a step back", {{0.6}, {0.55}, {0.55 - sec}}},
        {"past the right, bottom and left", {{0.249}, {0.251}, {0.499}, {0.501}, {0.749}, {0.751}}},
        {"a long jump", {{0.05}, {0.95}, {0.02}}},
        {"to empty and back", {{0.3}, {0}, {0.2}, {sec}, {0}}},
        {"to full and across the top", {{0.98}, {1 - sec}, {1}, {sec}, {1}, {1.5}, {-0.2}}},
        {"under a step too small to show", {{0.5}, {0.5 + 1e-6}}},
        {"another look, then another density", {{0.3}, {0.3 + sec, 1, true}, {0.3 + 2 * sec, 2, true}, {0.3}}},
    };
    const QColor under(21, 20, 28);
    for (const auto &c : cases) {
        WFDialArc::Ring ring;
        for (const Step &s : c.steps) {
            ring.render(140, s.progress, lookOf(s.otherLook), s.dpr, under);
            const QImage fresh = WFDialArc::image(140, s.progress, lookOf(s.otherLook), s.dpr, under);
            EXPECT_TRUE(ring.image() == fresh) << c.name << " at " << s.progress;
            // QImage's equality compares size, format and pixels but not the pixel ratio, so the
            // ratio needs its own check.
            EXPECT_EQ(ring.image().devicePixelRatio(), s.dpr) << c.name;
        }
    }
}

TEST(DialRing, ASecondRecomputesASmallSpanAndALookChangeTheWhole) {
    const WFDialArc::Look look = lookOf(false);
    const QColor under(21, 20, 28);
    WFDialArc::Ring ring;
    const QRect whole = ring.render(140, 0.3, look, 2, under);
    EXPECT_EQ(whole, ring.image().rect());
    EXPECT_TRUE(ring.render(140, 0.3, look, 2, under).isEmpty()) << "nothing moved";
    // One second is 1/1500 of the circle, about a quarter of a degree.
    const QRect second = ring.render(140, 0.3 + 1.0 / 1500, look, 2, under);
    EXPECT_FALSE(second.isEmpty());
    EXPECT_LT(second.width() * second.height(), whole.width() * whole.height() / 20);
    // The rows build on each other: first the look changes, then the background, then the
    // diameter. Progress stays at 0.31 after the first row, so in the later two the named change
    // alone must force the whole image.
    for (const auto &[diameter, other, background] :
         {std::tuple{140, true, under}, {140, true, QColor(30, 30, 30)}, {150, true, QColor(30, 30, 30)}}) {
        const QRect changed = ring.render(diameter, 0.31, lookOf(other), 2, background);
        EXPECT_EQ(changed, ring.image().rect()) << diameter;
    }
}
