// Tonight's ideas while no phone mission is live: the reset-day ideas, in order, split
// into pictograph and title.
#include "engine/starter.h"
#include "sync/radar/radar_missions.h"

#include <gtest/gtest.h>

namespace {
QStringList describe(const QList<RadarMission> &list) {
    QStringList out;
    for (const RadarMission &m : list)
        out << m.id + " " + m.emoji + " [" + m.title + "]" + (m.detail ? " +detail" : "");
    return out;
}
}  // namespace

TEST(RadarMissions, ResetIdeasSplitIntoPictographAndTitle) {
    const QStringList ideas = {
        u"🥾 Hike somewhere with a view"_qs,
        u"  🧑‍🤝‍🧑   See people in person.  \n"_qs,  // a ZWJ sequence is one head; the rest is trimmed
        u"Plain words with no emoji"_qs,
        u"1 quiet hour offline"_qs,  // a digit is an emoji but not a pictograph
        u"# Notes"_qs,
        u"☕️ Coffee outside"_qs,  // with its variation selector
        u"🌊Sea"_qs,                   // no space: the whole idea under a tree
        u""_qs,
    };
    EXPECT_EQ(describe(Radar::buildRadarMissions(ideas, 8)),
              (QStringList{u"reset-0 🥾 [Hike somewhere with a view]"_qs,
                           u"reset-1 🧑‍🤝‍🧑 [See people in person.]"_qs,
                           u"reset-2 🌲 [Plain words with no emoji]"_qs, u"reset-3 🌲 [1 quiet hour offline]"_qs,
                           u"reset-4 🌲 [# Notes]"_qs, u"reset-5 ☕️ [Coffee outside]"_qs, u"reset-6 🌲 [🌊Sea]"_qs,
                           u"reset-7 🌲 []"_qs}));
}

TEST(RadarMissions, LimitTakesTheFirstIdeasInOrder) {
    const QStringList ideas = Engine::resetIdeas();
    struct Case {
        int limit;
        qsizetype count;
    };
    for (const Case c : {Case{0, 0}, Case{-2, 0}, Case{3, 3}, Case{4, 4}, Case{99, ideas.size()}}) {
        const QList<RadarMission> got = Radar::buildRadarMissions(ideas, c.limit);
        ASSERT_EQ(got.size(), c.count) << c.limit;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].id, "reset-" + QString::number(i));
            EXPECT_EQ(got[i].emoji + " " + got[i].title, ideas[i]) << "each starter idea starts with its emoji";
        }
    }
}
