/*
 * Carries a parsed setup over into the brain and the login item. The old catalog is read and
 * copied before the new one is written, then come the settings, the name, the brief and the
 * summary. A value that is missing, of the wrong kind or out of range calls no setter, so a
 * partial answer changes just what it names.
 */
#include "brief/setup/setup_apply.h"

#include "brief/setup/setup_numbers.h"
#include "brief/text_files.h"
#include "model/brain.h"
#include "platform/defaults/safe_files.h"
#include "platform/defaults/save_reports.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Out of range means ignored, not clamped: "workMinutes": 90 lies outside 1 to 60 and leaves the
// current value, while 5.9 is cut to 5 and taken.
void takeInt(const QJsonObject &s, const char *key, qint64 lo, qint64 hi, void (Brain::*set)(qint64), Brain &b) {
    const auto v = SetupNumbers::integer(s.value(QLatin1String(key)));
    if (v && *v >= lo && *v <= hi) (b.*set)(*v);
}

void takeFlag(const QJsonObject &s, const char *key, void (Brain::*set)(bool), Brain &b) {
    if (const auto v = SetupNumbers::flag(s.value(QLatin1String(key)))) (b.*set)(*v);
}

// Strips blanks and tabs at both ends; a line feed stays.
QString trimmed(const QString &s) {
    qsizetype i = 0, end = s.size();
    auto blank = [&](qsizetype k) { return s[k] == QLatin1Char(' ') || s[k] == QLatin1Char('\t'); };
    while (i < end && blank(i)) ++i;
    while (end > i && blank(end - 1)) --end;
    return s.mid(i, end - i);
}

}  // namespace

void AISetup::apply(const Imported &imported, Brain &brain, const ApplyTargets &targets) {
    // The old catalog is read as every user file is (a regular file only, so
    // a FIFO in its place is never waited on) and its copy never replaces a
    // file, nor writes through a link.
    const BoundedRead::Result old = SafeFiles::read(brain.catalogURL());
    if (old.status != BoundedRead::Result::Status::missing) {
        const QString stamp = brain.now().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QString backup = QDir(brain.dir()).filePath(QStringLiteral("activities.before-%1.json").arg(stamp));
        // exists() follows links and is false for a dangling one, so the link itself is tested
        // too. A second import within the same second finds the name taken and keeps the first
        // copy.
        const QFileInfo taken(backup);
        if (!old.ok())
            SaveReports::failed(backup, QStringLiteral("activities.json cannot be read: ") + old.reason);
        else if (!taken.exists() && !taken.isSymLink())
            BriefText::writeRegular(backup, old.bytes);
    }
    // Has to come after the read above, which would otherwise pick up the new catalog as the old
    // one.
    brain.writeCatalog(imported.catalog);

    const QJsonObject &s = imported.settings;
    takeInt(s, "workMinutes", 1, 60, &Brain::setWorkMin, brain);
    takeInt(s, "breakMinutes", 5, 90, &Brain::setBreakMin, brain);
    takeInt(s, "workdayEnds", 12, 23, &Brain::setWorkEnd, brain);
    takeInt(s, "dailyBlocks", 2, 24, &Brain::setCap, brain);
    takeFlag(s, "weekendsOff", &Brain::setWeekendsOff, brain);
    takeFlag(s, "eveningLock", &Brain::setEveningLock, brain);
    // A missing or false answer leaves an existing login item as it is.
    if (SetupNumbers::flag(s.value(QStringLiteral("openAtLogin"))).value_or(false) && targets.loginItem &&
        !targets.loginItem->enabled())
        targets.loginItem->setEnabled(true);

    if (imported.name) {
        const QString name = trimmed(*imported.name);
        if (!name.isEmpty()) {
            if (targets.setMemberName) targets.setMemberName(name);
            brain.d().setString(QStringLiteral("personName"), name);
        }
    }
    if (imported.brief) brain.setBriefStyle(*imported.brief);
    brain.d().setString(QStringLiteral("setupImported"), imported.summary);
    // Comes last, so that listeners find the whole setup in place.
    emit brain.changed();
}
