/*
 * Writes the room link and reads it back from a calendar event. Writing collects the items in a
 * query and lets the URL class encode them. Reading picks the link's text, checks its authority in
 * raw form, and only then parses it strictly and decodes the items, so a failure at any step gives
 * no result.
 */
#include "calendar/household_link.h"

#include <QUrlQuery>

namespace {

const QString kPrefix = QStringLiteral("wrenfield://");

// The link's text from an event: the URL field when its scheme is exactly
// "wrenfield", else the last notes line that starts like a link.
std::optional<QString> linkText(const CalEvent &event) {
    // A URL field of this scheme wins even when it later fails the checks in info; the notes are
    // then not consulted.
    if (event.url.startsWith(QLatin1String("wrenfield:"))) return event.url;
    std::optional<QString> found;
    for (QString line : event.notes.split(u'\n')) {
        // Splitting at line feeds leaves the carriage return of a CRLF ending, which would
        // otherwise stay in the link.
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.startsWith(kPrefix)) found = line;
    }
    return found;
}

// The authority of "wrenfield://…" as written (QUrl would lower-case it).
QString authorityOf(const QString &text) {
    if (!text.startsWith(kPrefix)) return {};
    qsizetype end = kPrefix.size();
    while (end < text.size() && text.at(end) != u'/' && text.at(end) != u'?' && text.at(end) != u'#') ++end;
    return text.mid(kPrefix.size(), end - kPrefix.size());
}

}  // namespace

std::optional<QUrl> RoomLink::make(const Activity &room, const QString &state, std::optional<qint64> mess,
                                   const Writer &writer) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("id"), room.id);
    q.addQueryItem(QStringLiteral("name"), room.name);
    q.addQueryItem(QStringLiteral("by"), writer.me);
    q.addQueryItem(QStringLiteral("who"), writer.name);
    q.addQueryItem(QStringLiteral("state"), state);
    if (mess) q.addQueryItem(QStringLiteral("mess"), QString::number(*mess));
    QUrl url;
    url.setScheme(QStringLiteral("wrenfield"));
    url.setHost(QStringLiteral("room"));
    url.setQuery(q);
    if (!url.isValid()) return std::nullopt;
    return url;
}

QString RoomLink::text(const QUrl &link) { return QString::fromLatin1(link.toEncoded()); }

std::optional<QMap<QString, QString>> RoomLink::info(const CalEvent &event) {
    const auto text = linkText(event);
    if (!text || authorityOf(*text) != QLatin1String("room")) return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery()) return std::nullopt;
    QMap<QString, QString> out;
    // Items come in query order, so "id=a&id=b" keeps "a".
    for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        if (!out.contains(name)) out.insert(name, value);
    return out;
}
