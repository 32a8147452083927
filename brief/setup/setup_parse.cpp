/*
 * Turns pasted text into an Imported in stages, each with its own message on failure. The text is
 * cut down to the outermost braces and parsed, with a mended second try. Each activity entry is
 * then laid over the defaults, decoded and normalized, and the group and category rules are built
 * from the answer and the activities that survived. Names, categories and "next" references go
 * through the same slug function, which is what makes them match. Last, the catalog must survive
 * being encoded and decoded before a summary is written.
 */
#include "brief/setup/setup_parse.h"

#include "brief/setup/json_repair.h"
#include "brief/setup/setup_numbers.h"
#include "engine/records_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

QString AISetup::noJsonMessage() {
    return QStringLiteral("There's no JSON in what you pasted. Copy the whole ```json block your AI wrote.");
}
QString AISetup::notParsingMessage() {
    return QStringLiteral(
        "That JSON doesn't parse. Ask your AI: \"Please resend the Wrenfield JSON as one valid ```json block.\"");
}
QString AISetup::noActivitiesMessage() {
    return QStringLiteral("The JSON has no activities in it. Ask your AI to include the \"activities\" list.");
}
QString AISetup::noReadableActivityMessage() {
    return QStringLiteral("None of the activities could be read. Ask your AI to resend the JSON.");
}
QString AISetup::roundTripMessage() {
    return QStringLiteral("Something in that list didn't fit Wrenfield's format. Ask your AI to resend the JSON.");
}

namespace {

const QString kFence = QStringLiteral("```");

// The fenced block's inside, or the whole text when there is no fence.
QString unfence(const QString &text) {
    qsizetype at = text.indexOf(kFence + QStringLiteral("json"));
    // Seven is the length of the fence with "json", three that of the bare fence below.
    qsizetype from = at >= 0 ? at + 7 : -1;
    if (at < 0) {
        at = text.indexOf(kFence);
        from = at >= 0 ? at + 3 : -1;
    }
    if (from < 0) return text;
    // An answer cut off before its closing fence still gives everything after the opening one.
    const qsizetype close = text.indexOf(kFence, from);
    return close < 0 ? text.mid(from) : text.mid(from, close - from);
}

// Strict: an array or a bare value at the top counts as a failure, just as a syntax error does.
std::optional<QJsonObject> objectOf(const QString &text) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

QJsonObject objectOrEmpty(const QJsonValue &v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// True for an empty text as well.
bool trimmedEmpty(const QString &s) {
    for (QChar c : s)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

std::optional<QString> textOf(const QJsonValue &v) {
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Adds an "s" for every count but one: "0 rooms", "1 room", "2 rooms".
QString plural(qsizetype n, const QString &word) {
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

// The default activity's keys and values.
QJsonObject defaults() {
    // Encoding a default-built Activity takes the defaults from the type itself, so there is no
    // second list of them to keep in step.
    Activity a;
    a.emoji = QStringLiteral("⭐️");
    return encodeActivity(a).value_or(QJsonObject());
}

// One entry as an activity, or nothing when it is unreadable.
std::optional<Activity> readActivity(const QJsonObject &entry, const QJsonObject &base) {
    // The entry over the defaults; a null counts as missing (for a key without
    // a default, the decoding reads null as absent).
    QJsonObject merged = entry;
    // Only gaps are filled; a value of the wrong type stays and is left to the decoding.
    for (auto it = base.begin(); it != base.end(); ++it) {
        const auto at = merged.constFind(it.key());
        if (at == merged.constEnd() || at.value().isNull()) merged.insert(it.key(), it.value());
    }
    // Hours may come quoted: "12.5" becomes the number 12.5, while a text such as "noon" is taken
    // out before decoding.
    for (const char *key : {"from", "to"}) {
        const QString k = QLatin1String(key);
        if (!merged.value(k).isString()) continue;
        if (const auto x = SetupNumbers::plainDecimal(merged.value(k).toString()))
            merged.insert(k, *x);
        else
            merged.remove(k);
    }
    auto a = decodeActivity(merged);
    if (!a || trimmedEmpty(a->name)) return std::nullopt;
    // JSON has no form for NaN or infinity, and NaN would slip past the range limits applied
    // later.
    if (!std::isfinite(a->from) || !std::isfinite(a->to) || !std::isfinite(a->weight)) return std::nullopt;
    return a;
}

QMap<QString, CategoryRule> categoryRules(const QJsonObject &source, const QList<Activity> &acts,
                                          const std::function<QString()> &uuid) {
    QMap<QString, CategoryRule> rules;
    const QJsonObject cats = objectOrEmpty(source.value(QStringLiteral("categories")));
    for (auto it = cats.begin(); it != cats.end(); ++it) {
        const QJsonObject o = objectOrEmpty(it.value());
        // A target without a cap gets a cap of at least 3: target 5 gives cap 5, target 2 gives
        // cap 3. A given cap below the target is raised to it, so target 4 with cap 1 becomes 4
        // and 4.
        const qint64 target = SetupNumbers::integer(o.value(QStringLiteral("target"))).value_or(1);
        const qint64 cap = SetupNumbers::integer(o.value(QStringLiteral("cap"))).value_or(qMax<qint64>(3, target));
        // The key gets the same slug as the activities' categories, so "Deep Work" here and "deep
        // work" there meet at "deep-work". When two keys share a slug, the later one read replaces
        // the earlier.
        rules.insert(AISetup::slug(it.key(), uuid), CategoryRule{qMax<qint64>(0, target), qMax(cap, target)});
    }
    // Ensures that no activity is left with a category that has no rule.
    for (const Activity &a : acts)
        if (!rules.contains(a.category)) rules.insert(a.category, CategoryRule{1, 3});
    return rules;
}

// Unlike categories, group names are kept as written, so they must match the activities' "groups"
// exactly.
QMap<QString, GroupRule> groupRules(const QJsonObject &source, const QList<Activity> &acts) {
    QMap<QString, GroupRule> rules;
    const QJsonObject groups = objectOrEmpty(source.value(QStringLiteral("groups")));
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const QJsonObject o = objectOrEmpty(it.value());
        GroupRule r;
        r.cap = qMax<qint64>(1, SetupNumbers::integer(o.value(QStringLiteral("cap"))).value_or(2));
        // Without a usable number the gap stays unset, which is not the same as a gap of zero.
        r.gap = SetupNumbers::integer(o.value(QStringLiteral("gap")));
        rules.insert(it.key(), r);
    }
    const QString clean = QStringLiteral("clean");
    // An answer that has rooms but no rule for them gets the one the setup prompt shows: two a
    // day, 120 minutes apart.
    if (!rules.contains(clean) &&
        std::any_of(acts.begin(), acts.end(), [](const Activity &a) { return Engine::isRoom(a); }))
        rules.insert(clean, GroupRule{2, 120});
    return rules;
}

// One item that isn't a string discards the whole checklist, while blank items are just skipped. A
// list of nothing but blanks therefore gives an empty checklist, not a missing one.
std::optional<QStringList> checklistOf(const QJsonObject &source) {
    const QJsonValue v = source.value(QStringLiteral("checklist"));
    if (!v.isArray()) return std::nullopt;
    QStringList items;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString()) return std::nullopt;
        if (!trimmedEmpty(item.toString())) items << item.toString();
    }
    return items;
}

}  // namespace

QString AISetup::slug(const QString &text, const std::function<QString()> &newUuid) {
    // Composed first, so that a letter with a separate accent ("e" and U+0301)
    // is the one letter it stands for, as its precomposed form is.
    const QString lower = text.normalized(QString::NormalizationForm_C).toLower();
    QString out;
    // A pending hyphen, written when the next letter or number comes. Runs collapse into one and
    // none is left at either end: " Walk -- home! " becomes "walk-home".
    bool dash = false;
    // Walks whole code points, so a letter outside the basic plane isn't split into two
    // surrogates.
    for (const char32_t c : lower.toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            if (dash && !out.isEmpty()) out += QLatin1Char('-');
            dash = false;
            out += QString::fromUcs4(&c, 1);
        } else {
            dash = true;
        }
    }
    // Reached by a text of emoji or punctuation alone. Without a UUID source the key is just
    // "item-", and parse's duplicate check still keeps activity ids apart.
    if (out.isEmpty()) out = QStringLiteral("item-") + (newUuid ? newUuid() : QString()).left(4).toLower();
    return out;
}

AISetup::ParseResult AISetup::parse(const QString &text, const ParseServices &services) {
    // UTF-8 takes at least one byte per UTF-16 unit, so the first test turns away a huge text
    // without converting it.
    if (text.size() > maxAnswerBytes || text.toUtf8().size() > maxAnswerBytes) return ImportError{notParsingMessage()};
    const QString kept = unfence(text);
    // Taking the first "{" to the last "}" drops chatter around the object: from "Here: {…}
    // Enjoy!" just the braces and their inside remain.
    const qsizetype open = kept.indexOf(QLatin1Char('{'));
    const qsizetype close = kept.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < 0) return ImportError{noJsonMessage()};
    if (close < open) return ImportError{notParsingMessage()};
    const QString object = kept.mid(open, close - open + 1);
    std::optional<QJsonObject> root = objectOf(object);
    // Mending is the second try, so that JSON which is already valid is used exactly as it was
    // written.
    if (!root) root = objectOf(JsonRepair::repair(object));
    if (!root) return ImportError{notParsingMessage()};

    // The activities, categories, groups and checklist may sit inside a "catalog" object. The
    // name, place, brief and settings are read from the root in both cases.
    const QJsonValue wrapped = root->value(QStringLiteral("catalog"));
    const QJsonObject source = wrapped.isObject() ? wrapped.toObject() : *root;
    const QJsonValue list = source.value(QStringLiteral("activities"));
    const QJsonArray entries = list.toArray();
    // An element that isn't an object rejects the whole list here, whereas an object that can't be
    // read is merely counted below.
    if (!list.isArray() || entries.isEmpty() ||
        !std::all_of(entries.begin(), entries.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return ImportError{noActivitiesMessage()};

    const auto &uuid = services.newUuid;
    const QJsonObject base = defaults();
    qsizetype unreadable = 0;
    QSet<QString> taken;
    QList<Activity> acts;
    for (const QJsonValue &entry : entries) {
        auto read = readActivity(entry.toObject(), base);
        if (!read) {
            ++unreadable;
            continue;
        }
        Activity a = std::move(*read);
        // A repeated id gets "-2" until it is free: three entries called "walk" become "walk",
        // "walk-2" and "walk-2-2". A "next" that names "walk" then means the first of them.
        a.id = slug(a.id.isEmpty() ? a.name : a.id, uuid);
        while (taken.contains(a.id)) a.id += QStringLiteral("-2");
        a.category = slug(a.category.isEmpty() ? QStringLiteral("other") : a.category, uuid);
        if (a.emoji.isEmpty()) a.emoji = QStringLiteral("⭐️");
        if (a.next) a.next = slug(*a.next, uuid);
        // Written as a negation so that equal hours are caught too. A window from 22 to 6 is not
        // wrapped past midnight but replaced by 8 to 22.
        if (!(a.to > a.from)) {
            a.from = 8;
            a.to = 22;
        }
        // A weight of 0 becomes 0.5 and one of 40 becomes 10.
        a.weight = qBound(0.5, a.weight, 10.0);
        a.maxPerDay = qMax<qint64>(1, a.maxPerDay);
        // The id prefix alone is enough to join the group, even when the entry's "groups" leaves
        // it out.
        const QString clean = QStringLiteral("clean");
        if (a.id.startsWith(QStringLiteral("clean-")) && !a.groups.value_or(QStringList()).contains(clean))
            a.groups = a.groups.value_or(QStringList()) << clean;
        // Must precede the move below, which leaves the id unspecified.
        taken.insert(a.id);
        acts << std::move(a);
    }
    // Done after the loop, because "next" may name an activity that comes later in the list. A
    // reference to an entry that was left out is cleared.
    for (Activity &a : acts)
        if (a.next && !taken.contains(*a.next)) a.next.reset();
    if (acts.isEmpty()) return ImportError{noReadableActivityMessage()};

    Catalog catalog;
    catalog.latitude = services.location.lat;
    catalog.longitude = services.location.lon;
    catalog.horizon.reset();
    catalog.dayStart = 8;
    catalog.dayEnd = 22;
    catalog.groups = groupRules(source, acts);
    catalog.categories = categoryRules(source, acts, uuid);
    catalog.activities = acts;
    catalog.checklist = checklistOf(source);

    // The decoded catalog is used just as proof that the format can hold this one; the catalog
    // built above is what gets returned.
    const auto encoded = encodeCatalogObject(catalog);
    const auto decoded = encoded ? decodeCatalogObject(*encoded) : std::nullopt;
    if (!decoded) return ImportError{roundTripMessage()};

    // Gives, for example, "42 activities in 8 categories, 5 rooms, a 6-item morning checklist".
    // Categories that have a rule but no activity are counted too.
    const auto rooms = std::count_if(acts.begin(), acts.end(), [](const Activity &a) { return Engine::isRoom(a); });
    QString summary = QString::number(acts.size()) + QStringLiteral(" activities in ") +
                      QString::number(catalog.categories.size()) + QStringLiteral(" categories, ") +
                      plural(rooms, QStringLiteral("room"));
    if (catalog.checklist)
        summary += QStringLiteral(", a ") + QString::number(catalog.checklist->size()) +
                   QStringLiteral("-item morning checklist");
    const auto brief = textOf(root->value(QStringLiteral("brief")));
    if (brief) summary += QStringLiteral(", your brief instructions");
    if (unreadable > 0)
        summary +=
            QStringLiteral(" (") + plural(unreadable, QStringLiteral("unreadable item")) + QStringLiteral(" left out)");

    Imported imported;
    imported.catalog = std::move(catalog);
    imported.name = textOf(root->value(QStringLiteral("name")));
    imported.place = textOf(root->value(QStringLiteral("place")));
    imported.brief = brief;
    // Passed on unchecked; the ranges are applied when the setup is.
    imported.settings = objectOrEmpty(root->value(QStringLiteral("settings")));
    imported.summary = summary;
    return imported;
}
