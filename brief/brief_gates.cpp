#include "brief/brief_gates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString BriefGates::morningTrigger = QStringLiteral("brief.run-now");
const QString BriefGates::eveningTrigger = QStringLiteral("brief-evening.run-now");

namespace {
const QString kTryDay = QStringLiteral("briefTryDay");
const QString kTries = QStringLiteral("briefTries");
const QString kEveningTried = QStringLiteral("eveningTried");
}  // namespace

BriefGates::BriefGates(Brain &brain, const Clock &clock, ScriptRunner &runner, Hooks hooks)
    : brain_(brain), clock_(clock), runner_(runner), hooks_(std::move(hooks)) {}

// A quit while a trigger's job waited to start (for the calendar): the run
// asked for is not lost, the trigger is there again at the next start.
BriefGates::~BriefGates() {
    if (!waitingTrigger_) return;
    QFile trigger(*waitingTrigger_);
    trigger.open(QIODevice::WriteOnly | QIODevice::NewOnly);  // never over what is there now
}

void BriefGates::ensureBriefing(bool force) {
    brain_.loadBriefing();
    if (brain_.briefRunning() || eveningRunning_) return;
    if (!force && brain_.briefing()) return;
    const std::optional<QString> script = hooks_.briefScript ? hooks_.briefScript() : std::nullopt;
    if (!script) return;
    const QDateTime now = clock_.now();
    if (!force) {
        if (brain_.cal().local(now).time().hour() < 5) return;
        DefaultsStore &d = brain_.d();
        const QString today = brain_.dayKey(now);
        qint64 tries = 0;
        if (d.string(kTryDay).valueOr(QString()) == today) {
            tries = d.integer(kTries).valueOr(0);
            if (tries >= 3) return;
        }
        if (lastBriefTry_ && lastBriefTry_->secsTo(now) <= 1200) return;
        d.setString(kTryDay, today);
        d.setInt(kTries, tries + 1);
        lastBriefTry_ = now;
    }
    brain_.setBriefRunning(true);
    start(*script, false, [this](bool) {
        brain_.setBriefRunning(false);
        brain_.loadBriefing();
        if (hooks_.syncNow) hooks_.syncNow();
    });
}

void BriefGates::ensureEvening(bool force) {
    if (!brain_.hasEveningBrief()) return;
    const std::optional<QString> script = hooks_.briefScript ? hooks_.briefScript() : std::nullopt;
    if (!script) return;
    brain_.loadEvening();
    if (eveningRunning_ || brain_.briefRunning()) return;
    const QDateTime now = clock_.now();
    const QString today = brain_.dayKey(now);
    if (!force) {
        if (brain_.eveningBriefing()) return;
        const std::optional<DayLock> lock = brain_.lock();
        if (!lock || !lock->isEvening()) return;
        if (brain_.d().string(kEveningTried).valueOr(QString()) == today) return;
    }
    brain_.d().setString(kEveningTried, today);
    eveningRunning_ = true;
    start(*script, true, [this](bool) {
        eveningRunning_ = false;
        brain_.loadEvening();
    });
}

void BriefGates::start(const QString &script, bool evening, ScriptRunner::Done done) {
    waitingTrigger_ = std::exchange(takenTrigger_, std::nullopt);
    auto run = [this, script, evening, done = std::move(done)] {
        waitingTrigger_.reset();
        runner_.run(script, evening, done);
    };
    if (hooks_.beforeRun)
        hooks_.beforeRun(evening, std::move(run));
    else
        run();
}

bool BriefGates::takeTrigger(const QString &name, std::optional<QString> &stuck) {
    const QString path = QDir(brain_.dir()).filePath(name);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        stuck.reset();
        return false;
    }
    if (QFile::remove(path)) {
        stuck.reset();
        takenTrigger_ = path;
        return true;
    }
    // It stays (a folder, a folder that cannot be written): one run for it as it is now.
    const QString version = QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('/') +
                            QString::number(info.size()) + (info.isDir() ? QStringLiteral("/dir") : QString());
    if (stuck == version) return false;
    stuck = version;
    return true;
}

void BriefGates::pickUpRunNow() {
    if (brain_.briefRunning() || eveningRunning_) return;
    if (takeTrigger(morningTrigger, stuckMorning_))
        ensureBriefing(true);
    else if (takeTrigger(eveningTrigger, stuckEvening_))
        ensureEvening(true);
    takenTrigger_.reset();  // a run refused leaves nothing behind
}
