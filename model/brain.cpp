/*
 * Starts the day model and carries its timer state from one launch to the next. Construction loads
 * the files and sets starting values, then restore() replaces them with what the defaults store
 * holds. persist() writes those keys back when called; nothing here calls it. A separate mark for
 * a break being started is set on its own and dropped by persist().
 */
#include "model/brain.h"

#include "engine/records_json.h"
#include "records/outside_text.h"
#include "model/file_limits.h"
#include "platform/defaults/safe_files.h"
#include "platform/defaults/save_reports.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <cmath>

namespace {
const QString kStage = QStringLiteral("stage");
const QString kEndAt = QStringLiteral("endAt");
const QString kRemaining = QStringLiteral("remaining");
const QString kAct = QStringLiteral("act");
const QString kReminderID = QStringLiteral("reminderID");
const QString kActiveBreakMin = QStringLiteral("activeBreakMin");
const QString kBreakStartingAt = QStringLiteral("breakStartingAt");
}  // namespace

Brain::Brain(DefaultsStore &d, const QString &dir, const Clock &clock, DingPort &ding, double unit, const Cal &cal,
             QObject *parent)
    : QObject(parent),
      d_(d),
      dir_(QDir::cleanPath(QFileInfo(dir).absoluteFilePath())),
      clock_(clock),
      ding_(ding),
      unit_(unit),
      cal_(cal) {
    SafeFiles::makePrivateFolder(dir_);
    // The room statistics are kept per value of this counter, so a household change has to raise
    // it or old counts would still be served.
    connect(this, &Brain::householdChanged, this, [this] { ++roomInputs_; });
    // Saves that fail (here or in any other file of the program) are shown where the user looks.
    saveReportsListener_ = SaveReports::subscribe([this] {
        emit saveTroubleChanged();
        emit changed();
    });
    endAt_ = clock_.now();
    agentState_ = AgentRunwayState::idleAt(clock_.now());
    loadFiles();
    // A full block, such as 5 minutes × 60 = 300 seconds; restore() runs later and may replace it.
    remaining_ = workLen();
    checks_ = savedChecks();
    // The value is unchanged, but assigning it through the setter also stores the ticks for today.
    setChecks(checks_);
    if (auto bytes = SafeFiles::readAll(briefStatusURL(), FileLimits::briefStatusBytes)) {
        if (auto s = decodeBriefStatus(*bytes)) {
            // A status still "running" at startup counts as a run that was cut off; only the copy
            // in memory is altered here.
            if (s->state == QLatin1String("running")) {
                s->state = QStringLiteral("failed");
                s->detail = BriefStatus::endedDetail();
            }
            briefStatus_ = *s;
        }
    }
    if (auto m = d_.integer(kActiveBreakMin); m.found()) activeBreakMin_ = m.value;
    restore();
}

// The listener captures `this`, so it must not outlive the model.
Brain::~Brain() { SaveReports::unsubscribe(saveReportsListener_); }

// NaN differs from itself; without the second test, setting NaN again would announce a change
// every time.
bool Brain::sameValue(const double &a, const double &b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool Brain::sameValue(const QDateTime &a, const QDateTime &b) {
    return a.isValid() == b.isValid() && (!a.isValid() || a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch());
}

QString Brain::file(const QString &name) const { return QDir(dir_).filePath(name); }

QString Brain::dayKey(const QDateTime &t) const { return cal_.dayKey(t); }

QDateTime Brain::startOfToday() const { return cal_.startOfDay(clock_.now()); }

// ---- machine state --------------------------------------------------------------------

void Brain::restore() {
    const QDateTime now = clock_.now();
    const auto stored = d_.string(kStage);
    if (!stored.found()) return;
    const QString s = stored.value;

    if (s == QLatin1String("onBreak") || s == QLatin1String("breakDone")) {
        const auto data = d_.data(kAct);
        // Every early return here comes before a member is set, so an unusable activity leaves the
        // starting stage.
        if (!data.found()) return;
        const QJsonDocument doc = QJsonDocument::fromJson(data.value);
        auto a = doc.isObject() ? decodeActivity(doc.object()) : std::nullopt;
        if (!a) return;
        // A break the relay or a link named: a text stored before the door cut it is cut here.
        a->name = OutsideText::title(a->name);
        a->how = OutsideText::body(a->how);
        a->emoji = OutsideText::symbol(a->emoji);
        act_ = *a;
        endAt_ = d_.date(kEndAt).valueOr(now);
        reminderID_ = d_.string(kReminderID).opt();
        // The clock decides, not the stored stage: a break saved as running until 10:00 and
        // restored at 10:05 is done. A missing end counts as now, so also done.
        stage_ = endAt_ > now ? Stage::onBreak : Stage::breakDone;
        return;
    }
    if (s == QLatin1String("working")) {
        const auto end = d_.date(kEndAt);
        if (!end.found()) return;
        endAt_ = end.value;
        stage_ = Stage::working;
        return;
    }
    if (s == QLatin1String("workPaused")) {
        const double r = d_.number(kRemaining).valueOr(60.0);
        // A stored 20, a NaN or a missing value all become 60.
        remaining_ = std::isfinite(r) ? qMax(r, 60.0) : 60.0;
        stage_ = Stage::workPaused;
        endAt_ = d_.date(kEndAt).valueOr(now);
    }
}

void Brain::persist() {
    d_.setString(kStage, rawValue(stage_));
    d_.setDate(kEndAt, endAt_);
    d_.setDouble(kRemaining, remaining_);
    std::optional<QJsonObject> encoded = act_ ? encodeActivity(*act_) : std::nullopt;
    // An absent value removes its key, so an earlier break's data cannot return at the next
    // launch.
    if (encoded)
        d_.setData(kAct, QJsonDocument(*encoded).toJson(QJsonDocument::Compact));
    else
        d_.remove(kAct);
    if (reminderID_)
        d_.setString(kReminderID, *reminderID_);
    else
        d_.remove(kReminderID);
    if (activeBreakMin_)
        d_.setInt(kActiveBreakMin, *activeBreakMin_);
    else
        d_.remove(kActiveBreakMin);
    // Dropped last, so the mark outlasts an interruption during the writes above.
    d_.remove(kBreakStartingAt);
}

void Brain::markBreakStarting(const QDateTime &at) { d_.setDate(kBreakStartingAt, at); }

std::optional<QDateTime> Brain::breakStartingAt() const { return d_.date(kBreakStartingAt).opt(); }
