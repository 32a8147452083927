#include "platform/defaults/safe_files.h"

#include "platform/defaults/save_reports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace SafeFiles {

BoundedRead::Result read(const QString &path) { return BoundedRead::whole(path, maxFileBytes); }

std::optional<QByteArray> readAll(const QString &path) {
    BoundedRead::Result r = read(path);
    if (!r.ok()) return std::nullopt;
    return std::move(r.bytes);
}

namespace {
// Unbuffered, so that every write reaches the temporary file at once and its
// error is seen here: a buffered write that fails only at the flush inside
// commit() (a full disk) would still have the half-written file renamed over
// the old one.
bool writeThrough(QSaveFile &f, const QByteArray &bytes, QString &why) {
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        why = f.errorString();
        return false;
    }
    const qint64 written = f.write(bytes);
    if (written != bytes.size() || !f.flush() || f.error() != QFileDevice::NoError) {
        // A write cut short (the disk filled up) may come back without an error.
        why = f.error() != QFileDevice::NoError
                  ? f.errorString()
                  : QStringLiteral("only %1 of %2 bytes could be written; is the disk full?")
                        .arg(std::max<qint64>(0, written))
                        .arg(bytes.size());
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        why = f.errorString();
        return false;
    }
    return true;
}
}  // namespace

bool writeAtomic(const QString &path, const QByteArray &bytes, QString *why) {
    QSaveFile f(path);
    QString reason;
    if (!writeThrough(f, bytes, reason)) {
        SaveReports::failed(QFileInfo(path).absoluteFilePath(), reason);
        if (why) *why = reason;
        return false;
    }
    SaveReports::succeeded(QFileInfo(path).absoluteFilePath());
    return true;
}

namespace {
QString withTag(const QString &path, const QString &tag) {
    const QFileInfo fi(path);
    // "history.json" -> "history<tag>.json"; only the last suffix follows the
    // tag, so a dotted name keeps its whole base ("a.b.c.json" -> "a.b.c<tag>.json").
    const QString suffix = fi.suffix();
    const QString base = fi.completeBaseName();
    const QString name = suffix.isEmpty() ? base + tag : base + tag + QLatin1Char('.') + suffix;
    return fi.dir().filePath(name);
}
}  // namespace

QString brokenName(const QString &path) { return withTag(path, QStringLiteral(".broken")); }

namespace {
bool sameContent(const QString &a, const QString &b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd() || !fb.atEnd())
        if (fa.read(kChunk) != fb.read(kChunk)) return false;
    return fa.error() == QFileDevice::NoError && fb.error() == QFileDevice::NoError;
}

// The copy setAside kept of this very content, if any.
std::optional<QString> existingCopy(const QString &path) {
    const QFileInfo fi(path);
    if (!fi.isFile()) return std::nullopt;
    const QFileInfo first(brokenName(path));
    const QString prefix = first.completeBaseName();  // "history.broken"
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    const QStringList names = fi.dir().entryList({prefix + QStringLiteral("*") + suffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QFileInfo copy(fi.dir().filePath(name));
        if (copy.size() == fi.size() && sameContent(path, copy.filePath())) return copy.filePath();
    }
    return std::nullopt;
}
}  // namespace

std::optional<QString> setAside(const QString &path, const QDateTime &now) {
    const QFileInfo fi(path);
    // Only a regular file is copied: copying a FIFO would wait for a writer.
    if (!fi.isFile()) return std::nullopt;
    if (auto copy = existingCopy(path)) return copy;
    QString target = brokenName(path);
    if (QFileInfo::exists(target)) {
        const QString stamp = QStringLiteral(".broken-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        target = withTag(path, stamp);
        for (int n = 2; QFileInfo::exists(target); ++n) target = withTag(path, stamp + QStringLiteral("-%1").arg(n));
    }
    if (!QFile::copy(path, target)) return std::nullopt;
    return target;
}

bool makePrivateFolder(const QString &path) {
    QDir d(path);
    if (d.exists()) return true;
    if (!QDir().mkpath(path)) return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

}  // namespace SafeFiles
