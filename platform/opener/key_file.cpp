/*
 * Parses a key file in one pass over its lines: a header line picks the group that the lines after
 * it fill, and a value is unescaped only at the moment it is stored. Lists stay plain strings in
 * the result; splitting one at its semicolons is a separate step that works on the value it is
 * handed.
 */
#include "platform/opener/key_file.h"

#include "platform/defaults/safe_files.h"

namespace {

// Each escape uses up both its characters, so the text \\s gives a backslash and an s, not a
// backslash and a space. A lone backslash at the end stays.
QString unescaped(const QString &value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else
            out += QStringView(value).mid(i - 1, 2);  // kept for the reader of the value (an Exec key's quoting)
    }
    return out;
}

}  // namespace

KeyGroups KeyFile::read(const QString &path) {
    KeyGroups groups;
    const std::optional<QByteArray> bytes = SafeFiles::readAll(path, kMaxBytes);
    if (!bytes) return groups;
    QHash<QString, QString> *group = nullptr;
    for (const QByteArray &raw : bytes->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A header that comes twice reopens its group, so keys from the first stretch still
            // win. The pointer is taken anew here, the one place that adds groups, so a rehash
            // can't leave it stale.
            group = &groups[line.mid(1, line.size() - 2)];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Drops lines ahead of the first header, lines without "=" and lines with nothing before
        // it.
        if (!group || eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key.contains(u'[') || group->contains(key)) continue;
        group->insert(key, unescaped(line.mid(eq + 1).trimmed()));
    }
    return groups;
}

QStringList KeyFile::list(const QString &value) {
    QStringList items;
    for (const QString &item : value.split(u';')) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty()) items << trimmed;
    }
    return items;
}
