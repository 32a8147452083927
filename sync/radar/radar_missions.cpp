#include "sync/radar/radar_missions.h"

#include "sync/mission_rules.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace Radar {
bool startsWithPictograph(QStringView text) {
    if (text.isEmpty()) return false;
    char32_t c = text[0].unicode();
    if (text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[0], text[1]);
    return u_hasBinaryProperty(UChar32(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

namespace {

QString lowerBucket(const std::optional<QString> &b) { return b.value_or(QString()).toLower(); }

int bucketPosition(const QString &b) {
    static const char *const order[] = {"tribe", "messages", "inner", "house", "run", "bike"};
    for (int i = 0; i < 6; ++i)
        if (b == QLatin1String(order[i])) return i;
    return 6;
}

QString bucketEmoji(int position) {
    static const QString emoji[] = {QStringLiteral("🏡"),    QStringLiteral("💌"), QStringLiteral("📖"),
                                    QStringLiteral("🧹"), QStringLiteral("🚶"), QStringLiteral("🚲"),
                                    QStringLiteral("✨")};
    return emoji[position];
}

QList<RadarMission> phoneMissions(QList<SyncAudible> live, qsizetype count) {
    std::stable_sort(live.begin(), live.end(), [](const SyncAudible &x, const SyncAudible &y) {
        const int px = bucketPosition(lowerBucket(x.bucket)), py = bucketPosition(lowerBucket(y.bucket));
        if (px != py) return px < py;
        return x.createdAt > y.createdAt;
    });
    QList<RadarMission> out;
    for (const SyncAudible &a : live.mid(0, count)) {
        RadarMission m;
        m.id = a.id;
        m.title =
            MissionRules::humanizeHeadline(a, MissionRules::classifyAudible(a) == MissionRules::AudibleClass::outdoor
                                                  ? QStringLiteral("Take an unhurried neighborhood walk")
                                                  : QStringLiteral("Make time for what matters offline"));
        const QString d = a.detail.trimmed();
        const QString cleaned = d.isEmpty() ? QString() : MissionRules::sanitizeFirewallTerms(d);
        if (!cleaned.isEmpty()) m.detail = cleaned;
        m.emoji = MissionRules::sanitizeEmoji(a.emoji, bucketEmoji(bucketPosition(lowerBucket(a.bucket))));
        out << m;
    }
    return out;
}

}  // namespace

QList<RadarMission> buildRadarMissions(const QList<SyncAudible> &audibles, const QDateTime &now,
                                       const QStringList &resetIdeas, int limit) {
    QList<SyncAudible> live;
    for (const SyncAudible &a : audibles)
        if (a.isLive(now)) live << a;
    if (!live.isEmpty()) return phoneMissions(live, qMax(0, limit));
    QList<RadarMission> out;
    const qsizetype count = qMin<qsizetype>(qMax(0, limit), resetIdeas.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString t = resetIdeas[i].trimmed();
        RadarMission m;
        m.id = QStringLiteral("reset-") + QString::number(i);
        m.emoji = kIdeaEmoji;
        m.title = t;
        const qsizetype space = t.indexOf(u' ');
        if (space >= 0) {
            const QString head = t.left(space);
            if (startsWithPictograph(head)) {
                m.emoji = head;
                m.title = t.mid(space + 1).trimmed();
            }
        }
        out.append(m);
    }
    return out;
}
}  // namespace Radar
