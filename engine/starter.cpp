/*
 * Supplies the data that the engine starts from, all written in code. starterCatalog() joins a
 * guessed location, the group and category rules, and the lists from starterActivities() and
 * starterChecklist(); freshCatalog() and morningChecklist() forward to the same builders.
 * Activities refer to rules by plain strings, so a category or group name in an activity has to
 * match a key in the rule maps, and nothing here checks that.
 */
#include "engine/starter.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fills nine fields and leaves the rest at Activity's own defaults for the caller to set. The last
// four arguments are numbers in a row, which the compiler cannot tell apart when swapped: `1, 5,
// 11, 5` means maxPerDay 1, from 5 to 11 o'clock, weight 5.
Activity act(const QString &id, const QString &emoji, const QString &name, const QString &category, const QString &how,
             qint64 maxPerDay, double from, double to, double weight) {
    Activity a;
    a.id = id;
    a.emoji = emoji;
    a.name = name;
    a.category = category;
    a.how = how;
    a.maxPerDay = maxPerDay;
    a.from = from;
    a.to = to;
    a.weight = weight;
    return a;
}

QList<Activity> starterActivities() {
    QList<Activity> list;
    list.reserve(33);
    // One variable serves all entries. Each act() call replaces the whole record, so nothing set
    // for one entry carries over to the next, and further fields must be set after act() and
    // before append().
    Activity a;
    // 1
    a = act(u"morning-light"_s, u"🌅"_s, u"Morning light walk"_s, u"outdoors"_s,
            u"Get outside within a couple hours of sunrise. Look toward the bright sky, phone stays in your pocket."_s,
            1, 5, 11, 5);
    // `anchor` and `soft` are strings that take two forms in this list: a word, as here and in
    // "sunset", or a clock range, as in "12:00-13:00" for lunch.
    a.anchor = u"sun"_s;
    a.daylight = true;
    list.append(a);
    // 2
    a = act(u"walk"_s, u"🚶"_s, u"Walk around the block"_s, u"outdoors"_s,
            u"Any direction, any pace. Notice three things you've never noticed before."_s, 2, 8, 22, 4);
    // The entries with maxPerDay 2 are the ones that also set a minGap: 120 here, for stretching
    // and for reading, 180 for the snack.
    a.minGap = 120;
    a.daylight = true;
    list.append(a);
    // 3
    a = act(u"lunch-walk"_s, u"🥪"_s, u"Post-lunch walk"_s, u"outdoors"_s,
            u"An easy loop within 30 minutes of eating. It flattens the afternoon slump."_s, 1, 12, 15, 3);
    a.soft = u"12:30-14:00"_s;
    a.daylight = true;
    list.append(a);
    // 4
    a = act(u"sit-outside"_s, u"🌳"_s, u"Sit outside, no phone"_s, u"outdoors"_s,
            u"Porch, park bench, back step. Just sit and let your eyes look far away."_s, 1, 8, 22, 2);
    a.daylight = true;
    list.append(a);
    // 5
    a = act(u"sunset"_s, u"🌇"_s, u"Catch the sunset"_s, u"outdoors"_s,
            u"Find the western sky and watch it go. Bring someone if you can."_s, 1, 0, 24, 2);
    // Sunset moves with the date, so no fixed clock range would fit all year; the window given
    // above is the whole day, 0 to 24.
    a.soft = u"sunset"_s;
    list.append(a);
    // 6
    a = act(u"workout"_s, u"🏋️"_s, u"Real workout"_s, u"movement-hard"_s,
            u"Lift, run, ride, climb: whatever you actually do. 25 honest minutes."_s, 1, 6, 17, 4);
    // In two groups, so two rules name it: "ex" with {3, 90}, shared with stretching and push-ups,
    // and "vig" with a cap of 1 and no gap, which no other starter entry carries.
    a.groups = QStringList{u"ex"_s, u"vig"_s};
    list.append(a);
    // 7
    a = act(u"stretch"_s, u"🧘"_s, u"Stretch and mobility"_s, u"movement-light"_s,
            u"Hips, hamstrings, upper back, neck. Slow, breathing, no rushing."_s, 2, 8, 22, 3);
    a.minGap = 120;
    a.groups = QStringList{u"ex"_s};
    list.append(a);
    // 8
    a = act(u"bodyweight"_s, u"💪"_s, u"Push-ups, squats, plank"_s, u"movement-light"_s,
            u"Three easy rounds. Stop each set a couple reps before failure."_s, 1, 8, 22, 2);
    a.groups = QStringList{u"ex"_s};
    a.notFirst = true;
    list.append(a);
    // 9
    a = act(u"call"_s, u"📞"_s, u"Call someone you love"_s, u"social"_s,
            u"A real call, not a text. Ask them a question you've never asked."_s, 1, 9, 20.5, 3);
    // Hours are decimal: the 20.5 above is 20:30, as 9.5 for coffee is 9:30.
    list.append(a);
    // 10
    a = act(u"thanks"_s, u"💌"_s, u"Three thank-you notes"_s, u"social"_s,
            u"Short and spe"
            u"cific: what they did and what it meant. Text, card or email."_s,
            1, 8, 22, 2);
    a.seated = true;
    a.weeklyMax = 2;
    list.append(a);
    // 11
    a = act(u"people-time"_s, u"🏡"_s, u"Time with your people"_s, u"social"_s,
            u"Whoever's around: family, roommates, a neighbor. Be fully there."_s, 1, 15, 22, 3);
    list.append(a);
    // 12
    a = act(u"read"_s, u"📖"_s, u"Read a real book"_s, u"learning"_s,
            u"Paper or e-ink, somewhere comfortable. No phone within reach."_s, 2, 8, 22, 4);
    a.minGap = 120;
    a.seated = true;
    list.append(a);
    // 13
    a = act(u"language"_s, u"🗣️"_s, u"Practice a language"_s, u"learning"_s,
            u"Flashcards first, then out loud: shadow a clip or talk to yourself."_s, 1, 8, 22, 3);
    a.seated = true;
    list.append(a);
    // 14
    a = act(u"learn-skill"_s, u"🧠"_s, u"Learn one thing deliberately"_s, u"learning"_s,
            u"Pick one small skill and practice its hardest part. Write down what you learned."_s, 1, 8, 22, 2);
    a.seated = true;
    list.append(a);
    // 15
    a = act(u"sketch"_s, u"✏️"_s, u"Sketch what's in front of you"_s, u"creative"_s,
            u"Pen and paper, no erasing. A mug, your hand, the view. Draw what you see, not what you know."_s, 1, 8, 22,
            3);
    a.seated = true;
    list.append(a);
    // 16
    a = act(u"journal"_s, u"📝"_s, u"Write by hand"_s, u"creative"_s,
            u"Journal, a letter, ideas. Keep the pen moving the whole time."_s, 1, 8, 22, 2);
    a.seated = true;
    list.append(a);
    // 17
    a = act(u"music"_s, u"🎸"_s, u"Play or practice music"_s, u"creative"_s,
            u"Pick up the instrument. Ten minutes of the hard part, then play for fun."_s, 1, 8, 22, 2);
    list.append(a);
    // 18
    a = act(u"clean-kitchen"_s, u"🍽️"_s, u"Kitchen reset"_s, u"home"_s,
            u"Dishes, counters, sink, floor. Leave it ready for the next meal."_s, 1, 8, 22, 3);
    // The five entries from here to the entryway share the group "clean", whose rule is {2, 120}.
    // The kitchen is the one without a weeklyMax; the other four have 3 or 2.
    a.groups = QStringList{u"clean"_s};
    list.append(a);
    // 19
    a = act(u"clean-living"_s, u"🛋️"_s, u"Living room"_s, u"home"_s,
            u"Everything back where it lives, surfaces wiped, a quick vacuum."_s, 1, 8, 22, 2);
    a.groups = QStringList{u"clean"_s};
    a.weeklyMax = 3;
    list.append(a);
    // 20
    a = act(u"clean-bedroom"_s, u"🛏️"_s, u"Bedroom"_s, u"home"_s,
            u"Clothes away, nightstand cleared, sheets changed if it's been a week."_s, 1, 8, 22, 2);
    a.groups = QStringList{u"clean"_s};
    a.weeklyMax = 3;
    list.append(a);
    // 21
    a = act(u"clean-bathroom"_s, u"🚿"_s, u"Bathroom"_s, u"home"_s,
            u"Mirror, sink, toilet, floor. Restock what's running low."_s, 1, 8, 22, 2);
    a.groups = QStringList{u"clean"_s};
    a.weeklyMax = 2;
    list.append(a);
    // 22
    a = act(u"clean-entry"_s, u"🚪"_s, u"Entryway and drop zones"_s, u"home"_s,
            u"Shoes, bags, mail, the pile by the door. Find everything a home."_s, 1, 8, 22, 2);
    a.groups = QStringList{u"clean"_s};
    a.weeklyMax = 2;
    list.append(a);
    // 23
    a = act(u"laundry"_s, u"🧺"_s, u"Laundry, one full load"_s, u"home"_s,
            u"Wash, dry, fold and put away. The putting away is the part that counts."_s, 1, 8, 22, 2);
    a.weeklyMax = 4;
    list.append(a);
    // 24
    a = act(u"fix-it"_s, u"🔧"_s, u"Fix one small broken thing"_s, u"home"_s,
            u"The squeaky hinge, the dead bulb, the wobbly chair. Just one."_s, 1, 8, 22, 2);
    a.weeklyMax = 2;
    list.append(a);
    // 25
    a = act(u"money"_s, u"💵"_s, u"Money check-in"_s, u"home"_s,
            u"Look at last week's spending, pay anything due, move one dollar toward a goal."_s, 1, 8, 22, 2);
    a.seated = true;
    a.weeklyMax = 1;
    list.append(a);
    // 26
    a = act(u"nap"_s, u"😴"_s, u"Power nap"_s, u"rest"_s,
            u"Lie down, set a 20-minute alarm, eyes closed even if you don't sleep."_s, 1, 13, 16, 2);
    list.append(a);
    // 27
    a = act(u"window"_s, u"🪟"_s, u"Do nothing by a window"_s, u"rest"_s,
            u"No input at all. Let your mind wander wherever it wants."_s, 1, 8, 22, 2);
    a.seated = true;
    list.append(a);
    // 28
    a = act(u"hobby"_s, u"🧩"_s, u"Hobby time"_s, u"play"_s,
            u"The thing you do just because you like it. No goal required."_s, 1, 8, 22, 3);
    list.append(a);
    // 29
    a = act(u"game"_s, u"🎲"_s, u"Play a game with someone"_s, u"play"_s,
            u"Cards, a board game, catch in the yard. Anything with another person."_s, 1, 12, 22, 2);
    list.append(a);
    // 30
    a = act(u"coffee"_s, u"☕"_s, u"Make coffee or tea, slowly"_s, u"nourish"_s,
            u"Make it by hand and drink it away from the screen."_s, 1, 9.5, 14, 3);
    a.groups = QStringList{u"caff"_s};
    list.append(a);
    // 31
    a = act(u"lunch"_s, u"🥗"_s, u"Make a real lunch"_s, u"nourish"_s,
            u"Cook something with a vegetable in it and eat it sitting down, no screen."_s, 1, 11.5, 14, 3);
    a.anchor = u"12:00-13:00"_s;
    list.append(a);
    // 32
    a = act(u"snack"_s, u"🍎"_s, u"Water and a real snack"_s, u"nourish"_s,
            u"A big glass of water and something that grew out of the ground."_s, 2, 8, 22, 2);
    a.minGap = 180;
    list.append(a);
    // 33
    a = act(u"dinner-prep"_s, u"🥕"_s, u"Prep tonight's dinner"_s, u"nourish"_s,
            u"Chop, marinate, start the slow part now so tonight is easy."_s, 1, 15, 18, 2);
    list.append(a);
    return list;
}

// The one source for both the catalog's checklist and morningChecklist(), so an edit here changes
// both. The order of the items is the order callers get.
QStringList starterChecklist() {
    return {
        u"💧 Big glass of water"_s,
        u"🪥 Teeth brushed"_s,
        u"☀️ Got outside light (or will at the first break)"_s,
        u"🍳 Breakfast eaten or planned"_s,
        u"🛏️ Bed made"_s,
        u"📵 Didn't start the day in my phone"_s,
        u"🎯 I know the one thing that matters today"_s,
    };
}

}  // namespace

// `now` has a single use, choosing the zone offset for the location; the rules, activities and
// checklist are the same on every call.
Catalog Engine::starterCatalog(const QDateTime &now) {
    const LatLon place = guessedLocation(QTimeZone::systemTimeZone(), now);
    Catalog c;
    c.latitude = place.lat;
    c.longitude = place.lon;
    // No profile is stored: encodeCatalogObject() then writes no "horizon" key, and the sun code
    // falls back to a flat horizon at 0 degrees.
    c.horizon.reset();
    c.dayStart = 8.0;
    c.dayEnd = 22.0;
    // Each pair is cap, then gap. An empty gap is std::nullopt, not 0, so the "gap" key is left
    // out when the rule is encoded; {3, 90} is written with both.
    c.groups = {
        {u"ex"_s, GroupRule{3, 90}},
        {u"vig"_s, GroupRule{1, std::nullopt}},
        {u"screen"_s, GroupRule{2, std::nullopt}},
        {u"caff"_s, GroupRule{2, 120}},
        {u"clean"_s, GroupRule{2, 120}},
    };
    // The keys cover all ten category names used in starterActivities(); a new name there needs an
    // entry here. Both members are plain integers, so a swapped pair would compile; in every pair
    // here the first is not greater than the second.
    c.categories = {
        {u"outdoors"_s, CategoryRule{3, 5}},       {u"movement-hard"_s, CategoryRule{1, 1}},
        {u"movement-light"_s, CategoryRule{1, 3}}, {u"social"_s, CategoryRule{1, 3}},
        {u"learning"_s, CategoryRule{2, 4}},       {u"creative"_s, CategoryRule{1, 3}},
        {u"home"_s, CategoryRule{2, 4}},           {u"rest"_s, CategoryRule{1, 3}},
        {u"play"_s, CategoryRule{1, 2}},           {u"nourish"_s, CategoryRule{2, 4}},
    };
    c.activities = starterActivities();
    c.checklist = starterChecklist();
    return c;
}

Catalog Engine::freshCatalog(const QDateTime &now) { return starterCatalog(now); }

Engine::LatLon Engine::guessedLocation(const QTimeZone &zone, const QDateTime &now) {
    // The standard offset: the zone's offset minus its daylight-saving part.
    const int standard = zone.offsetFromUtc(now) - zone.daylightTimeOffset(now);
    // The earth turns 360 degrees in 24 hours, so an hour of offset is 15 degrees. A zone at -4
    // hours with 1 hour of daylight saving gives -14400 - 3600 = -18000 s, or -75 degrees; +5:30
    // gives 82.5. An offset of +13 hours would be 195 degrees and is held at 180.
    const double lon = std::clamp(standard / 3600.0 * 15.0, -180.0, 180.0);
    // An offset says nothing about north or south, so the latitude is a constant, the same as the
    // default in LatLon.
    return {40.0, lon};
}

QStringList Engine::morningChecklist() { return starterChecklist(); }

const Activity &Engine::freeChoice() {
    // Static, so it is built on the first call and the returned reference stays valid for later
    // ones. It is not part of starterActivities(); its window is the whole day and its maxPerDay
    // is 99.
    static const Activity choice =
        act(u"free-choice"_s, u"\U0001F6B6"_s, u"Your call, offline"_s, u"rest"_s,
            u"Anything that isn't a screen. Stand up, step outside, stretch, tidy, or just sit by a window."_s, 99, 0,
            24, 1);
    return choice;
}

QStringList Engine::resetIdeas() {
    return {
        u"🥾 Hike somewhere with a view"_s,
        u"🎣 Go fishing, or just sit by water"_s,
        u"🧑\u200D🤝\u200D🧑 See people in person. Make the plan today."_s,
        u"🌲 Long walk in nature with the dog, no podcast"_s,
        u"🍳 Cook a big slow meal with someone"_s,
        u"🚲 Ride somewhere you've never been"_s,
    };
}
