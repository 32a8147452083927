#include "sync/mission_rules.h"

#include <QRegularExpression>

namespace MissionRules {

namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> words) {
    for (const char *w : words)
        if (text.contains(QLatin1String(w))) return true;
    return false;
}

bool isOneOf(const QString &word, std::initializer_list<const char *> words) {
    for (const char *w : words)
        if (word == QLatin1String(w)) return true;
    return false;
}

QString lowerBucket(const std::optional<QString> &b) { return b.value_or(QString()).toLower(); }

// Trims the given characters (and white space) from both ends.
QString trimChars(const QString &s, const QString &chars) {
    qsizetype a = 0, b = s.size();
    auto strip = [&](const QChar c) { return c.isSpace() || chars.contains(c); };
    while (a < b && strip(s.at(a))) ++a;
    while (b > a && strip(s.at(b - 1))) --b;
    return s.mid(a, b - a);
}

struct Replacement {
    QRegularExpression re;
    QString with;
};

// The companion app's missions are written in the words of its map game: an
// unexplored area is "fog" counted in "cells" or "tiles", places to reach are
// "frontier pins", a strength session is a "grug lift", and its headlines say
// "DO SOME …". These turn them into plain words (or drop them), in this order:
// the counts of cells and tiles go first so that "12 fog cells" leaves no
// "fog" behind, and "fog map" before a lone "fog"; the last one folds the
// spaces a dropped word leaves.
const QList<Replacement> &replacements() {
    static const QList<Replacement> list = [] {
        const auto opts = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
        const auto plain = QRegularExpression::UseUnicodePropertiesOption;
        return QList<Replacement>{
            {QRegularExpression(QStringLiteral("\\b\\d+\\s*(?:m\\s+)?(?:fog\\s*)?(?:cells?|tiles?)\\b"), opts), {}},
            {QRegularExpression(QStringLiteral("\\bfog\\s*map\\b"), opts), QStringLiteral("neighborhood map")},
            {QRegularExpression(QStringLiteral("\\b(?:dark\\s+|deep\\s+)?fog\\b"), opts),
             QStringLiteral("unexplored streets")},
            {QRegularExpression(QStringLiteral("\\bgrug\\s*lift\\b"), opts), QStringLiteral("strength")},
            {QRegularExpression(QStringLiteral("\\bgrug\\b"), opts), {}},
            {QRegularExpression(QStringLiteral("\\bdo\\s+some\\.?\\b"), opts), {}},
            {QRegularExpression(QStringLiteral("\\bfrontier\\s+pins?\\b"), opts), QStringLiteral("nearby spots")},
            {QRegularExpression(QStringLiteral("\\s{2,}"), plain), QStringLiteral(" ")},
        };
    }();
    return list;
}

}  // namespace

// Which missions become wheel activities. The bucket words are the coarse
// mission kinds the companion app and this program share: "push", "pull",
// "legs" and "core" are strength, "run" and "bike" outdoor; the social, inner,
// house and language kinds count only as a walk to a place (a target position
// and a walking word). Without a known bucket the mission's own text decides:
// gym words make it strength, a target position or walking, riding and
// map-game words ("fog", "frontier") make it outdoor. Anything else stays off
// the wheel. The first rule that matches decides.
AudibleClass classifyAudible(const SyncAudible &a) {
    const QString b = lowerBucket(a.bucket);
    const QString t = (a.headline + QLatin1Char(' ') + a.detail).toLower();
    if (isOneOf(b, {"push", "pull", "legs", "core"})) return AudibleClass::strength;
    if (isOneOf(b, {"run", "bike"})) return AudibleClass::outdoor;
    if (isOneOf(b, {"tribe", "messages", "inner", "house", "japanese"})) {
        if (!a.targetLat || !a.targetLon) return AudibleClass::other;
        return containsAny(t, {"walk", "park", "street", "loop", "trail", "coffee"}) ? AudibleClass::outdoor
                                                                                     : AudibleClass::other;
    }
    if (containsAny(t, {"workout", "lift", "push-up", "pushup", "pull-up", "pullup", "squat", "bench", "kettlebell",
                        "deadlift", "lunge", "plank", "strength", "gym", "carry"}))
        return AudibleClass::strength;
    if (a.targetLat && a.targetLon) return AudibleClass::outdoor;
    if (containsAny(t, {"walk", "street", "neighborhood", "block", "park", "trail", "loop", "explore", "corner",
                        "ridge", "bike", "ride", "jog", "run", "fog", "frontier"}))
        return AudibleClass::outdoor;
    return AudibleClass::other;
}

// The bucket word sent with a break on a catalog activity, so the companion app
// files it with its own missions: rooms and home chores are "house"; language
// practice "japanese" (the companion's word for it); texts and thanks to people
// "messages", other social time "tribe"; learning and creative time "inner";
// bike rides "bike", other outdoor time "run", hard movement "push". The first
// rule that matches decides; other activities carry no bucket.
std::optional<QString> bucket(const Activity &a) {
    const QString id = a.id.toLower();
    const QString cat = a.category.toLower();
    if (Engine::isRoom(a) || cat == QLatin1String("home")) return QStringLiteral("house");
    if (containsAny(id, {"language", "anki", "japan"})) return QStringLiteral("japanese");
    if (cat == QLatin1String("social"))
        return containsAny(id, {"thanks", "text"}) ? QStringLiteral("messages") : QStringLiteral("tribe");
    if (cat == QLatin1String("learning") || cat == QLatin1String("creative")) return QStringLiteral("inner");
    if (containsAny(id, {"bike", "ride"})) return QStringLiteral("bike");
    if (cat == QLatin1String("outdoors")) return QStringLiteral("run");
    if (cat == QLatin1String("movement-hard")) return QStringLiteral("push");
    return std::nullopt;
}

QString preferredCategory(const Catalog &catalog, const QStringList &candidates) {
    if (candidates.isEmpty()) return QStringLiteral("outdoors");
    for (const QString &c : candidates)
        if (catalog.categories.contains(c)) return c;
    return candidates.first();
}

QString sanitizeFirewallTerms(const QString &text) {
    QString s = text;
    for (const Replacement &r : replacements()) s.replace(r.re, r.with);
    s = trimChars(s, QStringLiteral("·—-:"));
    return s.trimmed();
}

// A wheel name from a mission's headline: the companion's stock headlines get
// fixed names (checked before the clean-up, which would take their game words
// out); any other headline is cleaned, a shouted one (all capitals, more than
// three letters) put in sentence case, and a single closing full stop dropped.
QString humanizeHeadline(const SyncAudible &a, const QString &fallback) {
    const QString h = a.headline.trimmed();
    if (h.isEmpty()) return fallback;
    const QString H = h.toUpper();
    auto has = [&](const char *w) { return H.contains(QLatin1String(w)); };
    if (has("PUSH") && has("DO SOME")) return QStringLiteral("Upper-body push session");
    if (has("PULL") && has("DO SOME")) return QStringLiteral("Pull-ups and back work");
    if (has("LEGS") && has("DO SOME")) return QStringLiteral("Legs and lower-body strength");
    if (has("CARRY HEAVY")) return QStringLiteral("Loaded carries and core");
    if (has("FOG")) return QStringLiteral("Walk an unexplored street");
    if (has("RIDE OUT")) return QStringLiteral("Neighborhood bike loop");
    if (has("FIND YOUR TRIBE")) return QStringLiteral("Check in on your people");
    QString r = sanitizeFirewallTerms(h);
    if (r.isEmpty()) return fallback;
    int letters = 0;
    bool allUpper = true;
    for (const QChar c : r) {
        if (!c.isLetter()) continue;
        ++letters;
        if (!c.isUpper()) allUpper = false;
    }
    if (letters > 3 && allUpper) {
        r = r.toLower();
        r[0] = r.at(0).toUpper();
    }
    if (r.endsWith(QLatin1Char('.')) && !r.left(r.size() - 1).contains(QLatin1Char('.'))) r.chop(1);
    return r;
}

QString humanizeDetail(const SyncAudible &a, const QString &fallback) {
    const QString d = a.detail.trimmed();
    if (d.isEmpty()) return fallback;
    const QString r = sanitizeFirewallTerms(d);
    return r.isEmpty() ? fallback : r;
}

// The companion's placeholder marks (a blue dot, a gorilla) are no emoji for a break.
QString sanitizeEmoji(const QString &emoji, const QString &defaultEmoji) {
    const QString e = emoji.trimmed();
    if (e.isEmpty() || e == QStringLiteral("🔵") || e == QStringLiteral("🦍")) return defaultEmoji;
    return e;
}

// A mission comes up at most once a day, starting from 6 a.m., weighted above
// the usual catalog activity (5 against 3): a strength one starting until
// 6 p.m., in the exercise groups ("ex", "vig") so their caps and gaps keep it
// apart from the catalog's own workouts; an outdoor one starting until 8 p.m.
// and only while it is light out.
QList<Activity> mapAudiblesToActivities(const QList<SyncAudible> &audibles, const Catalog &catalog,
                                        const QDateTime &now) {
    QList<Activity> out;
    for (const SyncAudible &a : audibles) {
        if (!a.isLive(now)) continue;
        const AudibleClass c = classifyAudible(a);
        if (c == AudibleClass::other) continue;
        Activity act;
        act.id = QStringLiteral("audible-") + a.id;
        act.maxPerDay = 1;
        act.from = 6;
        act.weight = 5;
        if (c == AudibleClass::strength) {
            act.emoji = sanitizeEmoji(a.emoji, QStringLiteral("🏋️"));
            act.name = humanizeHeadline(a, QStringLiteral("Strength & movement session"));
            act.category = preferredCategory(catalog, {QStringLiteral("movement-hard"),
                                                       QStringLiteral("movement-light"), QStringLiteral("outdoors")});
            act.how = humanizeDetail(
                a, QStringLiteral("Step away from the screen for an honest movement session at your own pace."));
            act.to = 18;
            act.groups = QStringList{QStringLiteral("ex"), QStringLiteral("vig")};
        } else {
            const bool bike =
                lowerBucket(a.bucket) == QLatin1String("bike") || containsAny(a.headline.toLower(), {"bike", "ride"});
            act.emoji = sanitizeEmoji(a.emoji, bike ? QStringLiteral("🚲") : QStringLiteral("🧭"));
            act.name = humanizeHeadline(a, QStringLiteral("Explore a nearby street"));
            act.category = preferredCategory(catalog, {QStringLiteral("outdoors"), QStringLiteral("movement-light")});
            act.how = humanizeDetail(a, QStringLiteral("Head outside and take an unhurried walk down a street or "
                                                       "block you haven't visited lately."));
            act.to = 20;
            act.daylight = true;
        }
        out << act;
    }
    return out;
}

}  // namespace MissionRules
