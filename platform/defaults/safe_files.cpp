#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SafeFiles {

std::optional<QByteArray> readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

bool writeAtomic(const QString &path, const QByteArray &bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

namespace {
QString withTag(const QString &path, const QString &tag) {
    const QFileInfo fi(path);
    const QString suffix = fi.completeSuffix();
    const QString base = fi.baseName();
    const QString name = suffix.isEmpty() ? base + tag : base + tag + QLatin1Char('.') + suffix;
    return fi.dir().filePath(name);
}
}  // namespace

QString brokenName(const QString &path) { return withTag(path, QStringLiteral(".broken")); }

std::optional<QString> setAside(const QString &path, const QDateTime &now) {
    if (!QFileInfo::exists(path)) return std::nullopt;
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
