#pragma once
// The calendar value every calendar-dependent engine operation takes as its last
// argument, so tests can run any time zone and any day.
//
// Instants go in and come out as QDateTime (results in UTC); the calendar only
// decides how an instant reads as a local day and clock time.
//
// Weekdays are numbered 1 = Sunday … 7 = Saturday (unlike Qt, where Monday is 1).
// Months 1 = January … 12 = December.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

class Cal {
public:
    // A calendar in the given zone.
    explicit Cal(const QTimeZone &zone);

    // The user's current calendar: the system time zone (honours TZ).
    static Cal current();
    // A calendar in UTC.
    static Cal utc();

    const QTimeZone &zone() const { return zone_; }

    // The instant as local date-time in this calendar's zone.
    QDateTime local(const QDateTime &t) const;
    // The local calendar date of the instant.
    QDate date(const QDateTime &t) const;

    // 1 = Sunday … 7 = Saturday.
    int weekday(const QDateTime &t) const;
    static int weekdayOf(const QDate &d);
    // 1 = January … 12 = December.
    int month(const QDateTime &t) const;

    // Clock time as fractional hours: hour + minute/60 + second/3600, whole
    // seconds (fractions of a second are dropped). 12:30:00 gives 12.5.
    double hourOf(const QDateTime &t) const;

    // The first instant of the local day holding t (UTC QDateTime).
    QDateTime startOfDay(const QDateTime &t) const;
    // The first instant of a local date (UTC QDateTime).
    QDateTime startOfDate(const QDate &d) const;

    // t moved by n calendar days keeping the local clock time (date arithmetic,
    // so midnight stays midnight across a daylight-saving change). A clock time
    // the clocks skip that day moves forward by the size of the skip. Returns an
    // invalid QDateTime when the calendar cannot produce that day.
    QDateTime addDays(const QDateTime &t, int n) const;

    // True when both instants lie on the same local day.
    bool sameDay(const QDateTime &a, const QDateTime &b) const;

    // The local date as "yyyy-MM-dd" (keys of day-scoped settings).
    QString dayKey(const QDateTime &t) const;

private:
    // The zone's offset from UTC and the stretch of time it holds for (between two
    // transitions), kept from the last reading: reading a local date or clock time
    // inside that stretch is then plain arithmetic instead of a zone lookup.
    struct OffsetSpan {
        qint64 fromMs = 0;  // first instant of the stretch
        qint64 toMs = 0;    // first instant after it (empty while fromMs == toMs)
        int offsetSecs = 0;
    };
    int offsetAt(qint64 ms) const;
    // Whole-second local clock reading of an instant: days since 1970-01-01 and
    // milliseconds into that day.
    struct LocalReading {
        qint64 day;
        qint64 msOfDay;
    };
    LocalReading read(const QDateTime &t) const;

    QTimeZone zone_;
    mutable OffsetSpan span_;
};
