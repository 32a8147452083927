#include "settings/settings_model.h"

#include "engine/starter.h"
#include "model/brain.h"
#include "platform/clipboard/clipboard.h"
#include "platform/places/place_search.h"

#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <variant>

namespace {

double fourDecimals(double v) { return std::round(v * 10000.0) / 10000.0; }

}  // namespace

SettingsModel::SettingsModel(Brain &b, SettingsModelServices services, std::function<void()> changed, QObject *parent)
    : QObject(parent), b_(b), services_(std::move(services)), changed_(std::move(changed)) {
    const Brain::CatalogRead read = b_.catalogRead();
    cat_ = read.catalog;
    catIsStandIn_ = read.fallback;
    lastStamp_ = fileStamp();
    place_ = b_.d().string(QStringLiteral("placeName")).valueOr(QString());
    tab_ = b_.setupDone() ? 0 : 4;
}

QString SettingsModel::notFoundMessage() {
    return QStringLiteral("Couldn't find that place. Try “City, State” or “City, Country”.");
}

QString SettingsModel::emptyClipboardMessage() {
    return QStringLiteral("The clipboard is empty. Copy your AI's whole answer first.");
}

AISetup::ParseServices SettingsModel::defaultParseServices() const {
    return {Engine::guessedLocation(b_.cal().zone(), b_.now()),
            [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }};
}

void SettingsModel::runChanged() {
    if (changed_) changed_();
}

// Every assignment writes the file, even an unchanged catalog (the user's copy
// then takes this encoding); only a real change is announced to the views.
void SettingsModel::setCat(const Catalog &c) {
    const bool differs = !(c == cat_);
    cat_ = c;
    catIsStandIn_ = false;
    if (differs) emit catChanged();
    save();
}

// While the catalog file is unusable the model holds the starter catalog as a
// stand-in and writes nothing, so the user's file stays until a real edit
// (setCat) sets it aside. The change callback runs whether the write worked or
// not; a failed write is shown in the window and tried again at the next save.
void SettingsModel::save() {
    if (!catIsStandIn_) {
        QString why;
        if (b_.writeCatalog(cat_, &why)) {
            lastStamp_ = fileStamp();
            setSaveError(QString());
        } else {
            setSaveError(why.isEmpty() ? QStringLiteral("the file could not be written") : why);
        }
    }
    runChanged();
}

void SettingsModel::reload() {
    const Brain::CatalogRead read = b_.catalogRead();
    const bool differs = !(read.catalog == cat_);
    cat_ = read.catalog;
    catIsStandIn_ = read.fallback;
    lastStamp_ = fileStamp();
    if (differs) emit catChanged();
    save();
}

SettingsModel::FileStamp SettingsModel::fileStamp() const {
    const QFileInfo fi(b_.catalogURL());
    if (!fi.exists()) return {};
    return {fi.lastModified(), fi.size()};
}

// An edit made in the file meanwhile (its time or size differ from our last
// write) is read back; a file deleted meanwhile is written again from the model.
void SettingsModel::reloadIfChangedOnDisk() {
    const FileStamp now = fileStamp();
    if (now == lastStamp_) return;
    if (now.size < 0)
        save();
    else
        reload();
}

void SettingsModel::setSel(const std::optional<QString> &id) {
    if (id == sel_) return;
    sel_ = id;
    emit selChanged();
}

void SettingsModel::setPlace(const QString &p) {
    if (p == place_) return;
    place_ = p;
    emit placeChanged();
}

void SettingsModel::setTab(int t) {
    if (t == tab_) return;
    tab_ = t;
    emit tabChanged();
}

void SettingsModel::setImportMsg(const QString &m) {
    if (m == importMsg_) return;
    importMsg_ = m;
    emit importMsgChanged();
}

void SettingsModel::setPending(std::optional<AISetup::Imported> p) {
    if (!p && !pending_) return;
    pending_ = std::move(p);
    emit pendingChanged();
}

void SettingsModel::setSaveError(const QString &e) {
    if (e == saveError_) return;
    saveError_ = e;
    emit saveErrorChanged();
}

// Only an empty clipboard is "empty": white space goes to the parser, whose
// error then says what is wrong with it. A failed parse drops an earlier pending import.
void SettingsModel::previewPaste() {
    const std::optional<QString> text = services_.clipboard.text();
    if (!text || text->isEmpty()) {
        setPending(std::nullopt);
        setImportMsg(emptyClipboardMessage());
        return;
    }
    auto result = AISetup::parse(*text, services_.parse ? services_.parse() : defaultParseServices());
    if (auto *error = std::get_if<AISetup::ImportError>(&result)) {
        setPending(std::nullopt);
        setImportMsg(QStringLiteral("⚠️ ") + error->msg);
        return;
    }
    setPending(std::move(std::get<AISetup::Imported>(result)));
    setImportMsg(QString());
}

// The import's place is looked up after the import line is set: a place that
// can't be found adds its message to that line rather than replacing it. The
// change callback runs at once, before the search ends.
void SettingsModel::confirmImport() {
    if (!pending_) return;
    const AISetup::Imported imported = *pending_;
    AISetup::apply(imported, b_, services_.applyTargets);
    setPending(std::nullopt);
    reload();
    setImportMsg(QStringLiteral("✅ Set up: ") + imported.summary +
                 QStringLiteral(". Your old list was backed up in the Wrenfield folder."));
    if (imported.place && !imported.place->isEmpty()) {
        setPlace(*imported.place);
        QPointer<SettingsModel> self(this);
        findPlace([self](std::optional<QString> message) {
            if (self && message) self->setImportMsg(self->importMsg_ + QLatin1Char(' ') + *message);
        });
    }
    runChanged();
}

void SettingsModel::findPlace(std::function<void(std::optional<QString>)> done) {
    QPointer<SettingsModel> self(this);
    const QString query = place_;
    services_.places.search(query, [self, query, done = std::move(done)](PlaceAnswer answer) {
        if (!self) return;
        if (!answer.place) {
            if (done) done(answer.unavailable.isEmpty() ? notFoundMessage() : answer.unavailable);
            return;
        }
        // Rounded to four decimals (about 11 m); latitude, longitude and the
        // dropped horizon profile (it belonged to the old place) are three writes.
        Catalog c = self->cat_;
        c.latitude = fourDecimals(answer.place->latitude);
        self->setCat(c);
        c.longitude = fourDecimals(answer.place->longitude);
        self->setCat(c);
        c.horizon.reset();
        self->setCat(c);
        if (!answer.place->name.isEmpty()) self->setPlace(answer.place->name);
        self->b_.d().setString(QStringLiteral("placeName"), self->place_);
        if (done) done(std::nullopt);
    });
}

std::optional<SettingsModel::ActivityAccess> SettingsModel::binding(const QString &id) {
    const auto &acts = cat_.activities;
    if (std::none_of(acts.begin(), acts.end(), [&](const Activity &a) { return a.id == id; })) return std::nullopt;
    QPointer<SettingsModel> self(this);
    ActivityAccess access;
    access.get = [self, id]() -> Activity {
        if (self)
            for (const Activity &a : self->cat_.activities)
                if (a.id == id) return a;
        return Engine::freeChoice();
    };
    access.set = [self, id](const Activity &value) {
        if (!self) return;
        Catalog c = self->cat_;
        for (Activity &a : c.activities) {
            if (a.id != id) continue;
            a = value;
            self->setCat(c);
            return;
        }
    };
    return access;
}

QStringList SettingsModel::categoryNames() const {
    QStringList names = cat_.categories.keys();  // QMap: already in ascending order
    std::sort(names.begin(), names.end());
    return names;
}

// A new activity: id "my-" and six hex digits of a fresh UUID (not checked
// against the catalog's ids), filed under "rest" when declared, else the first
// declared category; a catalog with no categories first declares "rest".
void SettingsModel::add() {
    const QString uuid = services_.newUuid ? services_.newUuid() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString id = QStringLiteral("my-") + uuid.left(6).toLower();
    const QStringList names = categoryNames();
    const QString rest = QStringLiteral("rest");
    const QString category = names.contains(rest) ? rest : names.isEmpty() ? rest : names.first();
    if (!cat_.categories.contains(category)) {
        Catalog c = cat_;
        CategoryRule rule;
        rule.target = 1;
        rule.cap = 3;
        c.categories.insert(category, rule);
        setCat(c);
    }
    Activity a;
    a.id = id;
    a.emoji = QStringLiteral("⭐️");
    a.name = QStringLiteral("New activity");
    a.category = category;
    a.how = QStringLiteral("What exactly to do, in a sentence you'd want to read mid-break.");
    a.maxPerDay = 1;
    a.from = 8;
    a.to = 22;
    a.weight = 3;
    Catalog c = cat_;
    c.activities.append(a);
    setCat(c);
    setSel(id);
}

// Removes the activity and every "next" that pointed at it, each link its own write.
void SettingsModel::remove(const QString &id) {
    Catalog c = cat_;
    c.activities.removeIf([&](const Activity &a) { return a.id == id; });
    setCat(c);
    for (qsizetype i = 0; i < cat_.activities.size(); ++i) {
        if (cat_.activities[i].next != id) continue;
        Catalog d = cat_;
        d.activities[i].next.reset();
        setCat(d);
    }
    setSel(std::nullopt);
}
