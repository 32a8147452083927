#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// An event loop for queued answers; created once for the test binary.
inline QCoreApplication &testApp() {
    static int argc = 1;
    static char name[] = "calendar_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// The present a test's store lives in (what ended a month before it is set
// aside): a fixed moment, never the system's clock.
inline const QDateTime kFixturePresent = QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);
inline QDateTime fixturePresent() { return kFixturePresent; }

// A time as an item's DTSTART or DTEND gives it, in UTC.
inline QByteArray icsTime(const QDateTime &t) { return t.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1(); }

// A temporary vdir root with helpers to lay out collections and items.
struct VdirFixture {
    QTemporaryDir tmp;
    QString root() const { return tmp.path() + QStringLiteral("/cal"); }

    VdirFixture() { QDir().mkpath(root()); }

    QString collection(const QString &folder, const QString &displayname = {}) const {
        const QString dir = root() + u'/' + folder;
        QDir().mkpath(dir);
        if (!displayname.isEmpty()) write(dir + QStringLiteral("/displayname"), displayname.toUtf8());
        return dir;
    }
    // Writes one item; `body` is the inside of VCALENDAR (CRLF added).
    QString item(const QString &collectionDir, const QString &file, const QByteArray &body) const {
        QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//test//EN\n" + body + "END:VCALENDAR\n";
        text.replace("\n", "\r\n");
        const QString path = collectionDir + u'/' + file;
        // Written beside and renamed in, as sync tools do.
        write(path + QStringLiteral(".tmp"), text);
        QFile::remove(path);
        QFile::rename(path + QStringLiteral(".tmp"), path);
        return path;
    }
    static void write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    static QByteArray read(const QString &path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

#include <ostream>
// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
