// The sync link: the same deck and nudge the user's AI would post to the
// worker, as URL-safe Base64 in a "wrenfield://sync?p=…" link the user opens.
#include "sync/ai_link_values.h"
#include "sync/dispatch_sync.h"

#include "records/outside_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr qsizetype kLongestLink = 64 * 1024;

// The decoded payload of a sync link, or nothing when the link is not one.
std::optional<QJsonDocument> payloadOf(const QString &link) {
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("wrenfield")) return std::nullopt;
    if (url.host().toLower() != QLatin1String("sync") && url.path().toLower() != QLatin1String("/sync"))
        return std::nullopt;
    QString value;
    bool found = false;
    // The first p or payload item decides, even when its value is empty; later ones are not looked
    // at.
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("p") || item.first == QLatin1String("payload")) {
            value = item.second;
            found = true;
            break;
        }
    }
    if (!found) return std::nullopt;
    QString text = value.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // fromBase64 reads the standard alphabet by default, so the URL-safe characters are mapped
    // back first. The padding a link usually drops is then restored: 10 characters get two equals
    // signs.
    text.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (text.size() % 4 != 0) text += QLatin1Char('=');
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) return std::nullopt;
    return doc;
}

// An empty array passes too; takeDeck is what turns it away.
bool allObjects(const QJsonArray &a) {
    for (const QJsonValue &v : a)
        if (!v.isObject()) return false;
    return true;
}

}  // namespace

// Each part taken adds a line to parts, which becomes both the status and the returned summary. A
// lockout is only returned, for the caller to start. When nothing was taken, the cache and the
// status stay as they were.
std::optional<RelayClient::LinkResult> DispatchSync::applyBYOAIDeepLink(const QString &link, const Catalog &catalog) {
    // The cheap length test comes first, so a huge link is refused before it is encoded; the
    // second catches non-ASCII text, which takes more bytes than characters.
    if (link.size() > kLongestLink || link.toUtf8().size() > kLongestLink) return std::nullopt;
    const auto doc = payloadOf(link);
    if (!doc) return std::nullopt;

    QStringList parts;
    std::optional<Lockout> lockout;
    auto takeDeck = [&](const QJsonArray &missions) {
        const QList<Activity> deck = parseBYOAIMissionActivities(missions, catalog, now());
        // A deck whose missions were all skipped leaves the held one in place.
        if (deck.isEmpty()) return;
        state_.byoaiMissionActivities = deck;
        // A link is applied even before the cache is in, so the flag records that this deck came
        // later than the cached one.
        if (!cacheReady_) deckReplacedWhileLoading_ = true;
        parts << QStringLiteral("%1 AI missions loaded").arg(deck.size());
    };
    if (doc->isArray()) {
        if (allObjects(doc->array())) takeDeck(doc->array());
    } else if (doc->isObject()) {
        const QJsonObject o = doc->object();
        const QJsonValue missions = o.value(QLatin1String("missions"));
        const QJsonValue deck = o.value(QLatin1String("missionDeck"));
        // An empty missions array still wins over missionDeck, and then no deck is taken.
        if (missions.isArray() && allObjects(missions.toArray()))
            takeDeck(missions.toArray());
        else if (deck.isArray() && allObjects(deck.toArray()))
            takeDeck(deck.toArray());

        // Without a nested nudge, an object that has both title and body is itself read as the
        // nudge.
        std::optional<QJsonObject> nudge;
        if (o.value(QLatin1String("nudge")).isObject())
            nudge = o.value(QLatin1String("nudge")).toObject();
        else if (o.contains(QLatin1String("title")) && o.contains(QLatin1String("body")))
            nudge = o;
        const QJsonValue titleValue = nudge ? nudge->value(QLatin1String("title")) : QJsonValue();
        const QString title = titleValue.isString() ? OutsideText::title(titleValue.toString().trimmed()) : QString();
        if (nudge && !title.isEmpty()) {
            // Only the JSON value true locks; 1 or "true" leaves just the title in the summary.
            if (nudge->value(QLatin1String("lock_now")) == QJsonValue(true)) {
                const QJsonValue body = nudge->value(QLatin1String("body"));
                Activity a;
                a.id = QStringLiteral("ai-link-lock");
                a.emoji = QStringLiteral("⚡");
                a.name = title;
                a.category = AiLinkValues::lockoutCategory(catalog);
                a.how = body.isString() ? OutsideText::body(body.toString()) : QString();
                a.maxPerDay = 1;
                a.from = 8;
                a.to = 22;
                a.weight = 6;
                lockout = Lockout{a, AiLinkValues::minutes(nudge->value(QLatin1String("minutes")))};
                parts << QStringLiteral("Lockout: ") + title;
            } else {
                parts << title;
            }
        }
    }
    if (parts.isEmpty()) return std::nullopt;
    saveCache();
    const QString summary = QStringLiteral("📡 AI Sync: ") + parts.join(QStringLiteral(" · "));
    setStatus(summary);
    return LinkResult{lockout, summary};
}
