/*
 * Collects the bold spans of saved briefs and merges them into one list per section. picks() goes
 * through the markdown line by line, remembering the last "## " heading and filing each bold span
 * under it once trimPick() and keepPick() have cleaned and passed it. alreadyUsed() chooses files
 * by the date in their names, sorts them and feeds each text to picks(). The sort has to come
 * before the merge, since the first spelling met is the one kept and a full list takes no more.
 */
#include "brief/picks.h"

#include "brief/text_files.h"
#include "model/file_limits.h"
#include "platform/core/shown_text.h"
#include "platform/defaults/bounded_read.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace Brief {

namespace {

const QString kBold = QStringLiteral("**");

// The asterisk and underscore are here for nested emphasis: in "***Word***" the span found between
// the markers is "*Word", and trimming leaves "Word".
bool trimmedFromPick(QChar c) {
    static const QString punctuation = QStringLiteral(".,:;!?\u3002\u3001\uFF01\uFF1F\"\u201C\u201D*_");
    return c.isSpace() || punctuation.contains(c);
}

QString trimPick(const QString &s) {
    qsizetype from = 0, to = s.size();
    while (from < to && trimmedFromPick(s[from])) ++from;
    while (to > from && trimmedFromPick(s[to - 1])) --to;
    return s.mid(from, to - from);
}

bool keepPick(const QString &pick) {
    if (pick.contains(QChar(0x00B0))) return false;
    // Whole code points rather than UTF-16 units, so that a letter stored as a surrogate pair is
    // still recognised as a letter. The list is empty when trimming left nothing, and first() may
    // not be called then.
    const QList<uint> points = pick.toUcs4();
    if (points.isEmpty() || QChar::isNumber(char32_t(points.first()))) return false;
    if (std::none_of(points.begin(), points.end(), [](uint c) { return QChar::isLetter(char32_t(c)); })) return false;
    const qsizetype n = BriefText::characters(pick);
    return n >= 2 && n <= 80;
}

}  // namespace

QList<Pick> picks(const QString &markdown) {
    QList<Pick> found;
    std::optional<QString> heading;
    for (const QString &raw : markdown.split(QLatin1Char('\n'))) {
        const QString line = BriefText::trimSpacesTabs(raw).toString();
        if (line.startsWith(QStringLiteral("## "))) {
            QString title = line.mid(3);
            title.remove(QLatin1Char('*'));
            heading = BriefText::trimSpacesTabs(title).toString();
            continue;
        }
        // Spans before the first "## " line are dropped. A title of asterisks alone becomes empty
        // and drops the spans below it, instead of leaving them to the section before. Lines
        // starting with "# " or "### " do not change the heading.
        if (!heading || heading->isEmpty()) continue;
        qsizetype at = 0;
        while (true) {
            const qsizetype open = line.indexOf(kBold, at);
            if (open < 0) break;
            const qsizetype close = line.indexOf(kBold, open + 2);
            if (close < 0) break;
            const QString pick = trimPick(line.mid(open + 2, close - open - 2));
            if (keepPick(pick)) found.append({*heading, pick});
            // Goes on after the closing marker, or that marker would open the next span. In
            // "**Ox** **Elk**" the first span opens at 0 and closes at 4, so the search resumes at
            // 6 and finds the next opening at 7.
            at = close + 2;
        }
    }
    return found;
}

QMap<QString, QStringList> alreadyUsed(const QString &folder, int days, const QDateTime &now, const Cal &cal,
                                       QStringList *tooLarge) {
    struct Dated {
        QDate date;
        QString name;
    };
    // Widened before multiplying, as more than 24855 days in seconds would overflow an int. The
    // limit is a moment, not a date: at 08:00 on the 10th with 3 days it is 08:00 on the 7th, so a
    // brief of the 7th is left out if its day starts at midnight.
    const QDateTime oldest = now.addSecs(-qint64(days) * 86400);
    QList<Dated> files;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(QStringLiteral("briefing-")) || !name.endsWith(QStringLiteral(".md"))) continue;
        // Without ".md", the last ten characters are the date in both "briefing-2030-01-02.md" and
        // "briefing-evening-2030-01-02.md".
        const QDate date = QDate::fromString(name.chopped(3).right(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid() || cal.startOfDate(date) <= oldest) continue;
        files.append({date, name});
    }
    std::sort(files.begin(), files.end(), [](const Dated &a, const Dated &b) {
        if (a.date != b.date) return a.date > b.date;
        // Puts the evening brief ahead of the morning one of the same day, as "e" sorts after the
        // digits.
        return a.name > b.name;
    });

    QMap<QString, QStringList> used;
    QHash<QString, QSet<QString>> taken;
    const QDir dir(folder);
    for (const Dated &f : files) {
        const BoundedRead::Result read = BoundedRead::whole(dir.filePath(f.name), FileLimits::briefBytes);
        if (read.status == BoundedRead::Result::Status::tooLarge && tooLarge) tooLarge->append(f.name);
        const std::optional<QString> text = read.ok() ? ShownText::utf8(read.bytes) : std::nullopt;
        if (!text) continue;
        for (const Pick &p : picks(*text)) {
            QStringList &list = used[p.heading];
            if (list.size() >= 40) continue;
            QSet<QString> &seen = taken[p.heading];
            // Duplicates are looked for within one heading, so a pick used under two headings is
            // listed under both.
            const QString key = p.pick.toLower();
            if (seen.contains(key)) continue;
            seen.insert(key);
            list.append(p.pick);
        }
    }
    return used;
}

}  // namespace Brief
