#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>

// What the calendar benches share: the application their stores need, the
// minute they start at, and a time as a calendar file writes it in UTC.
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
