#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QString>

// What the calendar benches share: the application their stores need, the
// minute they start at, a time as a calendar file writes it in UTC, a
// calendar file's text and the writing of a file.
inline QCoreApplication &benchApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

inline const QDateTime kBenchNow =
    QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() / 60 * 60, Qt::UTC);

inline QByteArray icsStamp(const QDateTime &t) { return t.toString("yyyyMMdd'T'HHmmss'Z'").toLatin1(); }

// A calendar file holding `body` (its components), with CRLF line ends.
inline QByteArray ics(const QByteArray &body) {
    QByteArray t = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//bench//bench//EN\n" + body + "END:VCALENDAR\n";
    return t.replace("\n", "\r\n");
}

inline void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}
