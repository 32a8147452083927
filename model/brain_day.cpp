// Morning ticks, brief texts, the day's figures, room statistics and the reel.
#include "model/brain.h"

#include "engine/day_lock.h"
#include "engine/starter.h"
#include "model/file_limits.h"
#include "platform/core/shown_text.h"
#include "platform/defaults/safe_files.h"
#include "platform/defaults/save_reports.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Works out what the current day looks like from stored state: ticks, brief texts, counts over the
// day's records, room scores and the reel's position. Stored ticks and brief paths carry
// dayKey(clock_.now()), so yesterday's stop matching when the date changes and no reset step is
// needed. The day's counts go through today(), which finds records in history_ by the positions in
// historyIndex_, so those two must stay in step. Room scores come in two stages: roomVisits() does
// the counting, which roomMemo_ keeps, and houseStats() adds the part that depends on the time.
const QString kMorningChecks = QStringLiteral("morningChecks");
}  // namespace

// ---- morning ticks ------------------------------------------------------------------------

void Brain::setChecks(const QSet<int> &v) {
    const bool differs = checks_ != v;
    checks_ = v;
    // Only the signals depend on a difference. The record below is written even for equal ticks,
    // because the same set on a new day needs the new day key.
    if (differs) {
        emit checksChanged();
        emit changed();
    }
    // In a preview the ticks change in memory and on screen, but the stored record stays as it
    // was.
    if (peek_ == MorningPeek::preview) return;
    QList<int> on(checks_.begin(), checks_.end());
    // A QSet has no fixed order; sorting makes equal sets store equal arrays, so {3, 1} is kept as
    // [1, 3].
    std::sort(on.begin(), on.end());
    QJsonArray arr;
    for (int i : on) arr.append(i);
    d_.setObject(kMorningChecks,
                 QJsonObject{{QStringLiteral("day"), dayKey(clock_.now())}, {QStringLiteral("on"), arr}});
}

// Gives back ticks only from a record of today that is well formed throughout: one bad element
// drops the whole set, not just that element.
QSet<int> Brain::savedChecks() const {
    const auto rec = d_.object(kMorningChecks);
    if (!rec.found()) return {};
    const QJsonValue day = rec.value.value(QStringLiteral("day"));
    if (!day.isString() || day.toString() != dayKey(clock_.now())) return {};
    const QJsonValue on = rec.value.value(QStringLiteral("on"));
    if (!on.isArray()) return {};
    QSet<int> out;
    for (const QJsonValue &v : on.toArray()) {
        if (!v.isDouble()) return {};
        const double x = v.toDouble();
        // JSON numbers arrive as doubles: 2.0 passes and 2.5 does not. The 1e9 limit keeps the
        // cast below within the range of int.
        if (x != std::floor(x) || std::abs(x) > 1e9) return {};
        out.insert(int(x));
    }
    return out;
}

QStringList Brain::checklist() const {
    const Catalog c = catalog();
    return c.checklist ? *c.checklist : Engine::morningChecklist();
}

qint64 Brain::checksLeft() const {
    // Counts the unticked positions instead of subtracting the set's size, since a tick may lie
    // beyond the end of a shortened list. With 4 items and ticks {0, 7} this gives 3, where
    // subtraction would give 2.
    const qsizetype n = checklist().size();
    qint64 left = 0;
    for (int i = 0; i < n; ++i)
        if (!checks_.contains(i)) ++left;
    return left;
}

// ---- brief texts ----------------------------------------------------------------------------

QString Brain::briefingURL() const {
    return file(QStringLiteral("briefing-") + dayKey(clock_.now()) + QStringLiteral(".md"));
}
QString Brain::eveningURL() const {
    return file(QStringLiteral("briefing-evening-") + dayKey(clock_.now()) + QStringLiteral(".md"));
}
QString Brain::briefStyleURL() const { return file(QStringLiteral("brief-style.md")); }
QString Brain::eveningStyleURL() const { return file(QStringLiteral("brief-style-evening.md")); }
QString Brain::briefJobURL() const { return file(QStringLiteral("brief.sh")); }
QString Brain::briefStatusURL() const { return file(QStringLiteral("brief-status.json")); }

std::optional<QString> Brain::readBrief(const QString &path, BoundedRead::Links links) const {
    const BoundedRead::Result read = BoundedRead::whole(path, FileLimits::briefBytes, links);
    // A missing brief is a normal state and gives no message; what follows the next check concerns
    // a file that is there but unusable.
    if (read.status == BoundedRead::Result::Status::missing) return std::nullopt;
    std::optional<QString> text = read.ok() ? ShownText::utf8(read.bytes) : std::nullopt;
    if (text) return text;
    // Unusable: said, and copied aside before a new brief replaces it, once per version.
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    if (badBrief_ && badBrief_->path == path && badBrief_->stamp == stamp) return std::nullopt;
    // Noted before the copy is tried, so a copy that fails is not tried again on each call for the
    // same version.
    badBrief_ = LoadedFile{path, stamp, std::nullopt};
    const QString why = read.ok() ? QStringLiteral("it is not UTF-8 text") : read.reason;
    // A refused link is reported without a copy, as its content was not accepted as a brief in the
    // first place.
    const bool refusedLink = links == BoundedRead::Links::refuse && QFileInfo(path).isSymLink();
    const std::optional<QString> copy = refusedLink ? std::nullopt : SafeFiles::setAside(path, now());
    std::fprintf(stderr, "wrenfield: %s\n",
                 qPrintable(copy ? QStringLiteral("%1 cannot be shown (%2); a copy is kept at %3").arg(path, why, *copy)
                                 : QStringLiteral("%1 cannot be shown (%2)").arg(path, why)));
    return std::nullopt;
}

void Brain::loadBrief(bool evening) {
    const QString path = evening ? eveningURL() : briefingURL();
    std::optional<LoadedFile> &loaded = evening ? loadedEvening_ : loadedBrief_;
    const std::optional<QString> &shown = evening ? eveningBriefing_ : briefing_;
    // Taken before the read: if the file is written meanwhile, the older stamp is kept and the
    // next call reads again.
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    // The file is read again only when it is another file or has changed
    // (callers ask on every sync and while a screen waits for a brief).
    if (loaded && loaded->path == path && loaded->stamp == stamp && loaded->text == shown) return;
    // The brief is the program's own file: a link in its place is never shown.
    const std::optional<QString> text = stamp ? readBrief(path, BoundedRead::Links::refuse) : std::nullopt;
    // Kept for a missing or unusable file too, with no text, so that the early return above also
    // covers those cases.
    loaded = LoadedFile{path, stamp, text};
    if (evening)
        setEveningBriefing(text);
    else
        setBriefing(text);
}

void Brain::loadBriefing() { loadBrief(false); }
void Brain::loadEvening() { loadBrief(true); }

bool Brain::hasEveningBrief() const { return QFileInfo::exists(eveningStyleURL()) && QFileInfo::exists(briefJobURL()); }

std::optional<QString> Brain::briefStyle() const { return readBrief(briefStyleURL()); }

// No text removes the style file, which also makes hasEveningBrief() or readBrief() see a missing
// file where they look at that path; an empty text still writes a file.
void Brain::setBriefStyle(const std::optional<QString> &text) {
    if (text) {
        SafeFiles::writeAtomic(briefStyleURL(), text->toUtf8());
    } else {
        QFile::remove(briefStyleURL());
        SaveReports::forget(QFileInfo(briefStyleURL()).absoluteFilePath());
    }
}

// ---- the day's figures ------------------------------------------------------------------------

QList<Done> Brain::today() const {
    // The index yields positions in history_, valid only for the list it was last updated with;
    // setHistory() changes both together.
    const QList<qsizetype> at = historyIndex_.onDay(cal_.date(clock_.now()));
    QList<Done> out;
    out.reserve(at.size());
    for (qsizetype i : at) out.append(history_[i]);
    return out;
}

qint64 Brain::didCount() const {
    qint64 n = 0;
    for (const Done &d : today())
        if (d.completed == true) ++n;
    return n;
}

// Walks back from the last record of today. Records without an answer are skipped and the first
// "not completed" ends the count: yes, no, yes, unanswered, yes gives 2.
qint64 Brain::streak() const {
    const QList<Done> t = today();
    qint64 n = 0;
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        if (!t[i].completed) continue;
        if (!*t[i].completed) break;
        ++n;
    }
    return n;
}

qint64 Brain::breakMinutes() const {
    double sum = 0;
    // Stands in for records that carry no minutes of their own. The sum is rounded once at the
    // end, so 2.4 and 2.4 make 5, not 4.
    const double fallback = double(d_.integer(QStringLiteral("break")).valueOr(25));
    for (const Done &d : today())
        if (d.completed == true) sum += d.mins.value_or(fallback);
    return qint64(std::round(sum));
}

qint64 Brain::blocksToday() const { return Engine::blocks(today(), clock_.now(), cal_); }

// The catalog is searched first, so it wins over an injected activity with the same id. The result
// is a copy and outlives the temporary catalog.
std::optional<Activity> Brain::findActivity(const QString &id) const {
    for (const Activity &a : catalog().activities)
        if (a.id == id) return a;
    for (const Activity &a : injectedActivities_)
        if (a.id == id) return a;
    return std::nullopt;
}

// A higher score means the room needs attention sooner. Mess 2 (20), one rough visit (3), an
// average of 25 minutes (5), a rise from 20 to 30 minutes (5) and a last visit 3 days ago (3) add
// up to 36. A room without visits gets a flat 50.
double Brain::RoomStat::attentionAt(const QDateTime &now) const {
    if (times == 0) return 50;
    const double messTerm = mess ? double(*mess) * 10.0 : 20.0;
    const double roughTerm = double(roughCount) * 3.0;
    const double speedTerm = avgMins ? *avgMins / 5.0 : 0.0;
    // Only growing times add to the score; a room that has become quicker is not credited for it.
    const double trendTerm = 0.5 * std::max(0.0, lastMins.value_or(0) - firstMins.value_or(0));
    const double ageTerm = lastDone ? std::min(14.0, double(lastDone->msecsTo(now)) / 1000.0 / 86400.0) : 14.0;
    return messTerm + roughTerm + speedTerm + trendTerm + ageTerm;
}

QList<Brain::RoomStat> Brain::houseStats() const {
    const Catalog c = catalog();
    // Points into c.activities, so c has to live, unchanged, until roomVisits() has returned.
    QList<const Activity *> roomActivities;
    QStringList rooms;
    for (const Activity &a : c.activities) {
        const bool room = Engine::isRoom(a) || (a.category == QLatin1String("home") &&
                                                (a.id.startsWith(QLatin1String("clean-")) ||
                                                 a.id == QLatin1String("kitchen") || a.id == QLatin1String("laundry")));
        if (!room) continue;
        roomActivities.append(&a);
        // Titles belong to the memo's key as well, because the kept stats contain them and a
        // renamed room must be rebuilt.
        rooms << a.id << a.title();
    }
    // The visits are counted once per change of the records (views ask on every redraw).
    if (!roomMemo_ || roomMemo_->inputs != roomInputs_ || roomMemo_->rooms != rooms)
        roomMemo_ = RoomMemo{roomInputs_, rooms, roomVisits(roomActivities)};
    // A copy, so the memo keeps catalog order and the stable sort leaves equal scores, such as
    // several rooms at 50, in that order.
    QList<RoomStat> scored = roomMemo_->stats;
    // Scored at one moment, so the sort below compares fixed values.
    const QDateTime now = clock_.now();
    for (RoomStat &s : scored) s.attention = s.attentionAt(now);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const RoomStat &x, const RoomStat &y) { return x.attention > y.attention; });
    return scored;
}

QList<Brain::RoomStat> Brain::roomVisits(const QList<const Activity *> &roomActivities) const {
    struct Visit {
        qint64 at;  // ms since 1970, for a cheap stable sort
        const Done *d;
    };
    QHash<QString, QList<Visit>> visitsById;
    // The history's records of each room (found by the index), then the
    // household's, so that for equal times the user's own record comes first.
    for (const Activity *a : roomActivities) {
        // Creates an entry even for a room without history, which lets the household loop tell a
        // known room from an id to ignore.
        QList<Visit> &visits = visitsById[a->id];
        for (qsizetype i : historyIndex_.withId(a->id)) {
            const Done &d = history_[i];
            if (d.completed == true) visits.append(Visit{d.at.toMSecsSinceEpoch(), &d});
        }
    }
    for (const Done &d : household_) {
        if (d.completed != true) continue;
        auto it = visitsById.find(d.id);
        if (it != visitsById.end()) it->append(Visit{d.at.toMSecsSinceEpoch(), &d});
    }

    QList<RoomStat> rooms;
    rooms.reserve(roomActivities.size());
    for (const Activity *a : roomActivities) {
        QList<Visit> &visits = visitsById[a->id];
        std::stable_sort(visits.begin(), visits.end(), [](const Visit &x, const Visit &y) { return x.at < y.at; });

        RoomStat s;
        s.id = a->id;
        s.title = a->title();
        s.times = visits.size();
        double sum = 0;
        qsizetype counted = 0;
        for (const Visit &v : std::as_const(visits)) {
            if (v.d->mins) {
                // Visits are in time order here, so the first and last timed ones give the trend.
                // Minutes of 20, none and 30 yield first 20, last 30 and an average of 25 over two
                // visits.
                if (!s.firstMins) s.firstMins = *v.d->mins;
                s.lastMins = *v.d->mins;
                sum += *v.d->mins;
                ++counted;
            }
            if (v.d->mess == 3) ++s.roughCount;
        }
        if (counted > 0) s.avgMins = sum / double(counted);
        // Takes the newest visit that recorded a mess, which may be older than the visit that sets
        // lastDone.
        for (qsizetype i = visits.size() - 1; i >= 0; --i)
            if (visits[i].d->mess) {
                s.mess = visits[i].d->mess;
                break;
            }
        if (!visits.isEmpty()) s.lastDone = visits.last().d->at;
        rooms.append(s);
    }
    return rooms;
}

qint64 Brain::roomsNeedingYou() const {
    // 864000 seconds are 10 days. Rooms without visits are left out of this count, although
    // houseStats() scores them 50.
    const QDateTime cutoff = clock_.now().addSecs(-864000);
    qint64 n = 0;
    for (const RoomStat &s : houseStats()) {
        if (s.times <= 0) continue;
        if (s.mess == 3 || (s.lastDone && *s.lastDone < cutoff)) ++n;
    }
    return n;
}

void Brain::pickActivity(const Activity &a) {
    setAct(a);
    setAnchored(false);
}

void Brain::cancelDing() {
    ding_.cancel(reminderID_);
    reminderID_.reset();
    // eventID() reads the store, so the key can be removed only after this call.
    ding_.endEvent(eventID());
    d_.remove(QStringLiteral("eventID"));
}

// ---- the reel and display helpers -------------------------------------------------------------

namespace {
// 1 - progress through the animation, clamped to 0…1 (0 once it is over). A
// zero or negative duration is over from its start on.
double remainingShare(const Brain::ReelAnim &a, const QDateTime &t) {
    const double elapsed = double(a.start.msecsTo(t)) / 1000.0;
    // Written as a negation so that a NaN duration is caught too and never reaches the division.
    if (!(a.dur > 0)) return elapsed >= 0 ? 0.0 : 1.0;
    const double p = elapsed / a.dur;
    if (std::isnan(p)) return 0.0;
    return p < 1 ? 1 - std::max(p, 0.0) : 0.0;
}
}  // namespace

double Brain::shownReel(const QDateTime &t) const {
    if (!reelAnim_) return reelPos_;
    const double q = remainingShare(*reelAnim_, t);
    // Cubic ease-out: going from 0 to 100, halfway through the time q is 0.5 and the reel already
    // stands at 87.5. At the end q is 0 and the position is exactly `to`.
    return reelAnim_->from + (reelAnim_->to - reelAnim_->from) * (1 - q * q * q);
}

double Brain::reelSpeed(const QDateTime &t) const {
    if (!reelAnim_ || !(reelAnim_->dur > 0)) return 0;
    const double q = remainingShare(*reelAnim_, t);
    // The derivative of the curve in shownReel(), per second; the two must change together. From 0
    // to 100 in 2 seconds, the speed halfway is 37.5.
    return 3 * (reelAnim_->to - reelAnim_->from) * q * q / reelAnim_->dur;
}

// Counts every record of today in the category that was not skipped, whether or not it is marked
// completed, unlike didCount(). A category missing from the catalog keeps the default aim.
Brain::Progress Brain::progress(const QString &category) const {
    Progress p;
    for (const Done &d : today())
        if (d.category == category && d.skipped != true) ++p.done;
    const Catalog c = catalog();
    auto it = c.categories.constFind(category);
    if (it != c.categories.cend()) p.aim = it->target;
    return p;
}

Rgb Brain::tint(const QString &category) const {
    const QStringList names = catalog().categories.keys();  // ascending
    const qsizetype i = names.indexOf(category);
    // The colour follows the category's place in the sorted names, so adding one can shift those
    // after it. An unknown category gets the first colour, and the remainder wraps round when
    // colours run out.
    return WFColors::sliceColors[size_t(i < 0 ? 0 : i) % WFColors::sliceColors.size()];
}
