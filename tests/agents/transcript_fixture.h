/*
 * Lays out agent transcripts in a folder that QTemporaryDir deletes together with the fixture.
 * Both agent helpers prepend their own tree and go through write(), which creates the parent
 * folders, stores the bytes and then backdates the file with setAge(). agyDir() and claudeDir()
 * name those same trees, so a changed prefix has to change in both places.
 */
#pragma once

// A temporary home folder with agent transcripts whose modification times are
// set relative to a fixed "now".

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

struct TranscriptHome {
    QTemporaryDir tmp;
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

    QString path(const QString &rel = {}) const { return rel.isEmpty() ? tmp.path() : tmp.path() + '/' + rel; }
    QString home() const { return path("home"); }
    QString appDir() const { return path("app"); }
    QString dunloDir() const { return path("dunlo"); }

    // Writes `rel` (below the temporary folder) and dates it `ageSeconds` before now.
    void write(const QString &rel, const QByteArray &content, double ageSeconds) const {
        const QString p = path(rel);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
        f.write(content);
        // Closing flushes QFile's buffer, so no late write can move the modification time once
        // setAge() has set it.
        f.close();
        setAge(p, ageSeconds);
    }

    void setAge(const QString &p, double ageSeconds) const {
        const qint64 ms = now.toMSecsSinceEpoch() - qint64(ageSeconds * 1000);
        timespec ts[2];
        ts[0].tv_sec = ts[1].tv_sec = ms / 1000;
        // An age of 1.5 s leaves ms ending in 500, hence 500000000 ns. The remainder is
        // non-negative only for times from 1970 on.
        ts[0].tv_nsec = ts[1].tv_nsec = (ms % 1000) * 1000000;
        utimensat(AT_FDCWD, QFile::encodeName(p).constData(), ts, 0);
    }

    void agy(const QString &session, const QByteArray &content, double ageSeconds) const {
        write("home/.gemini/antigravity-cli/brain/" + session + "/.system_generated/logs/transcript.jsonl", content,
              ageSeconds);
    }
    void claude(const QString &rel, const QByteArray &content, double ageSeconds) const {
        write("home/.claude/projects/" + rel, content, ageSeconds);
    }
    QString agyDir() const { return path("home/.gemini/antigravity-cli/brain"); }
    QString claudeDir() const { return path("home/.claude/projects"); }
};
