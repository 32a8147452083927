// The schedule and feature settings kept in the defaults store.
#include "model/brain.h"

#include "engine/day_lock.h"

#include <QFileInfo>

namespace {
// Maps the schedule and feature settings to keys in the defaults store d_, with a default for each
// absent value that needs one. Numbers are stored as given and brought into range when read, so
// callers should use the getters and not the raw keys. The morning and override flags hold a day
// key instead of a boolean and lapse by themselves when the date changes. lock() draws these
// settings together with today's records to decide whether the day is closed.
qint64 clampTo(qint64 v, qint64 lo, qint64 hi) { return qBound(lo, v, hi); }
constexpr qint64 kMaxMinutes = 24 * 60;
}  // namespace

// A stored 0 reads as 1 and a stored 2000 as 1440, the minutes in a day.
qint64 Brain::workMin() const { return clampTo(d_.integer("work").valueOr(5), 1, kMaxMinutes); }
qint64 Brain::breakMin() const { return clampTo(d_.integer("break").valueOr(25), 1, kMaxMinutes); }
qint64 Brain::cap() const { return qMax<qint64>(1, d_.integer("cap").valueOr(14)); }
qint64 Brain::workEnd() const { return clampTo(d_.integer("workEnd").valueOr(17), 0, 24); }
void Brain::setWorkMin(qint64 v) { d_.setInt("work", v); }
void Brain::setBreakMin(qint64 v) { d_.setInt("break", v); }
void Brain::setCap(qint64 v) { d_.setInt("cap", v); }
void Brain::setWorkEnd(qint64 v) { d_.setInt("workEnd", v); }

bool Brain::weekendsOff() const { return d_.boolean("weekendsOff").valueOr(true); }
bool Brain::eveningLock() const { return d_.boolean("eveningLock").valueOr(true); }
bool Brain::focusGuard() const { return d_.boolean("focusGuard").valueOr(false); }
void Brain::setWeekendsOff(bool v) { d_.setBool("weekendsOff", v); }
void Brain::setEveningLock(bool v) { d_.setBool("eveningLock", v); }
void Brain::setFocusGuard(bool v) { d_.setBool("focusGuard", v); }

QString Brain::workMode() const { return d_.string("workMode").valueOr(QStringLiteral("elastic")); }

void Brain::setWorkMode(const QString &mode) {
    d_.setString("workMode", mode);
    emit changed();
}

WorkMode Brain::workModeEnum() const { return workModeOrElastic(workMode()); }
bool Brain::isElastic() const { return workModeEnum() == WorkMode::elastic; }

// A stored answer wins, even false. Without one, an existing history file shows that the program
// has been used before.
bool Brain::setupDone() const {
    const auto v = d_.boolean("setupDone");
    if (v.found()) return v.value;
    return QFileInfo::exists(historyURL());
}

void Brain::setSetupDone(bool v) {
    d_.setBool("setupDone", v);
    emit changed();
}

// An absent key compares unequal to any day, so it counts as not done, just like a key left from
// yesterday.
bool Brain::morningDone() const { return d_.string("morningDay").opt() == dayKey(clock_.now()); }
bool Brain::overridden() const { return d_.string("overrideDay").opt() == dayKey(clock_.now()); }

void Brain::setMorningDone(bool v) {
    if (v)
        d_.setString("morningDay", dayKey(clock_.now()));
    else
        d_.remove("morningDay");
}

void Brain::setOverridden(bool v) {
    if (v)
        d_.setString("overrideDay", dayKey(clock_.now()));
    else
        d_.remove("overrideDay");
}

std::optional<QString> Brain::eventID() const { return d_.string("eventID").opt(); }
void Brain::setEventID(const std::optional<QString> &v) {
    // Compared before the write, since eventID() reads the store and would match v afterwards.
    const bool changed = v != eventID();
    if (v)
        d_.setString("eventID", *v);
    else
        d_.remove("eventID");
    // Sent after the store is updated, so that a listener reading eventID() gets the new value.
    if (changed) emit eventIDChanged();
}
std::optional<QString> Brain::houseEventID() const { return d_.string("houseEventID").opt(); }
void Brain::setHouseEventID(const std::optional<QString> &v) {
    if (v)
        d_.setString("houseEventID", *v);
    else
        d_.remove("houseEventID");
}

// unit_ scales both lengths, while the minute getters stay unscaled.
double Brain::workLen() const { return double(workMin()) * unit_; }
double Brain::breakLen() const { return double(breakMin()) * unit_; }
qint64 Brain::effectiveBreakMin() const {
    // The override comes back from the stored machine state too: used within the same range.
    return activeBreakMin_ ? clampTo(*activeBreakMin_, 1, kMaxMinutes) : breakMin();
}
double Brain::effectiveBreakLen() const { return double(effectiveBreakMin()) * unit_; }

QSet<int> Brain::workdays() const {
    // Days count from Sunday as 1 to Saturday as 7, unlike QDate, where Monday is 1; this set is
    // Monday to Friday.
    if (weekendsOff()) return {2, 3, 4, 5, 6};
    return {1, 2, 3, 4, 5, 6, 7};
}

std::optional<DayLock> Brain::lock() const {
    // Either switch lifts the lock before anything is computed: overridden() ends with the day,
    // while lockOff_ is a member that does not depend on the date here.
    if (overridden() || lockOff_) return std::nullopt;
    // Only today's records count towards the capacity.
    return Engine::lock(today(), clock_.now(), int(cap()), workdays(), double(workEnd()), cal_);
}
