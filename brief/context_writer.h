#pragma once

#include "ports/calendar_bridge.h"
#include "model/brain.h"

#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// "context.json": the snapshot of the day the user's AI writes the brief from
// (18 members, keys sorted): the date, sun over the house, today's and
// tomorrow's events, yesterday's and today's break log, the rooms, the
// computer time, the week, the morning checklist and the picks already used.
// A past brief too large to be one is left out of the picks, said once. The
// day's events are those the calendar listed: its caller (AiBriefWriter) asks
// it to read and list them first, and never waits for it.
class ContextWriter {
public:
    // `householdName`: the household's name for "name" when "personName" is not
    // set; `locale`: short times and the full date.
    ContextWriter(const Brain &brain, std::function<QString()> householdName, QLocale locale = QLocale::system());

    QString path() const;

    // Made in steps, for a caller that spreads them: the members read from
    // the day and the engine, with the events the calendar listed; then, on
    // any thread, the rest (the past briefs' picks, read from their files) and
    // the text; then the briefs too large said, on the main thread.
    struct Parts {
        QJsonObject members;
        QList<DayEvent> today, tomorrow;
        QString dir;
        QDateTime now;
        Cal cal;
    };
    struct Made {
        QJsonObject object;
        QStringList tooLarge;  // past briefs too large to be one
    };
    Parts gather(const QDateTime &now) const;
    static Made make(Parts parts);
    static QByteArray text(const Made &made);
    void sayTooLarge(const QStringList &names) const;

    // The label of a stored mess value: 1 "fine", 2 "meh", 3 "rough"; any
    // other value (0 included) and none give an empty text.
    static QString messLabel(const std::optional<qint64> &mess);

private:
    QString shortTime(const QDateTime &t) const;
    QString activityTitle(const Catalog &catalog, const QString &id) const;
    QJsonArray log(const Catalog &catalog, const QDate &day, bool today) const;
    QJsonArray house(const QDateTime &now) const;
    QJsonArray household(const Catalog &catalog, const QDateTime &now) const;
    QJsonObject computer(const QDateTime &now) const;
    QJsonObject week(const QDateTime &now) const;
    static QJsonArray events(const QList<DayEvent> &day);

    const Brain &brain_;
    std::function<QString()> householdName_;
    QLocale locale_;
    mutable QSet<QString> saidTooLarge_;  // past briefs said to be too large
};
