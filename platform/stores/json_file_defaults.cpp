/*
 * Keeps a set of typed settings in memory and mirrors them to one JSON file. Reading sorts the
 * entries into those decode() understands and those kept raw, so that fileText() can write both
 * back. A change goes through change(), which notes the key and queues one save(); that hands a
 * copy to saves_, and saved() deals with the outcome and starts the next save if one is due.
 * entries_ is what readers see, while fitting_ is the last state that passed the size limit, to
 * which takeBack() returns keys when a save turns out too large.
 */
#include "platform/stores/json_file_defaults.h"

#include "platform/defaults/safe_files.h"
#include "platform/defaults/save_reports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimeZone>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

const QLatin1String kMarker("wrenfieldDefaults");
const QLatin1String kValues("values");

// JSON has no notation for NaN or the infinities, and Qt would write them as null, so they go as
// words that decodeDouble() turns back.
QJsonValue encodeDouble(double d) {
    if (std::isnan(d)) return QStringLiteral("nan");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return d;
}

// Any other text gives nothing instead of 0, so the caller keeps the entry raw and a mistyped
// number is not overwritten.
std::optional<double> decodeDouble(const QJsonValue &v) {
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        const QString s = v.toString();
        if (s == QLatin1String("nan")) return std::nan("");
        if (s == QLatin1String("inf")) return INFINITY;
        if (s == QLatin1String("-inf")) return -INFINITY;
    }
    return std::nullopt;
}

QJsonObject encode(const DefaultsValue &v) {
    QJsonObject o;
    std::visit(
        [&o](const auto &x) {
            using T = std::decay_t<decltype(x)>;
            // The chain has no final else: a type without a branch would leave `o` empty, and
            // decode() refuses an object without exactly one member. A new alternative of
            // DefaultsValue needs a branch here and one in decode().
            if constexpr (std::is_same_v<T, bool>)
                o.insert(QStringLiteral("bool"), x);
            else if constexpr (std::is_same_v<T, qint64>) {
                // A JSON number is read as a double, which holds each whole number exactly only up
                // to 2^53. 9007199254740993 would come back as 9007199254740992, so larger numbers
                // go as decimal text.
                if (qAbs(x) <= (qint64(1) << 53))
                    o.insert(QStringLiteral("int"), double(x));
                else
                    o.insert(QStringLiteral("int"), QString::number(x));
            } else if constexpr (std::is_same_v<T, double>)
                o.insert(QStringLiteral("double"), encodeDouble(x));
            else if constexpr (std::is_same_v<T, QString>)
                o.insert(QStringLiteral("string"), x);
            else if constexpr (std::is_same_v<T, QStringList>)
                o.insert(QStringLiteral("strings"), QJsonArray::fromStringList(x));
            else if constexpr (std::is_same_v<T, QByteArray>)
                o.insert(QStringLiteral("data"), QString::fromLatin1(x.toBase64()));
            else if constexpr (std::is_same_v<T, QDateTime>)
                o.insert(QStringLiteral("date"), x.toUTC().toString(Qt::ISODateWithMs));
            else if constexpr (std::is_same_v<T, QJsonObject>)
                o.insert(QStringLiteral("object"), x);
            else if constexpr (std::is_same_v<T, QJsonArray>)
                o.insert(QStringLiteral("array"), x);
        },
        v);
    return o;
}

// The reverse of encode(). Nothing means "not understood", on which load() keeps the raw entry; a
// guess here would replace what the file holds at the next save.
std::optional<DefaultsValue> decode(const QJsonValue &entry) {
    if (!entry.isObject()) return std::nullopt;
    const QJsonObject o = entry.toObject();
    if (o.size() != 1) return std::nullopt;
    const QString tag = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (tag == QLatin1String("bool") && v.isBool()) return DefaultsValue(v.toBool());
    if (tag == QLatin1String("int")) {
        if (v.isDouble()) {
            const double d = v.toDouble();
            // {"int":5.0} gives 5, while {"int":5.5} is not understood. The range is tested before
            // the cast, because casting a double that does not fit in qint64 is undefined.
            if (std::isfinite(d) && d == std::floor(d) && qAbs(d) <= double(qint64(1) << 53))
                return DefaultsValue(qint64(d));
        } else if (v.isString()) {
            bool ok = false;
            const qint64 n = v.toString().toLongLong(&ok);
            if (ok) return DefaultsValue(n);
        }
        return std::nullopt;
    }
    if (tag == QLatin1String("double")) {
        if (auto d = decodeDouble(v)) return DefaultsValue(*d);
        return std::nullopt;
    }
    if (tag == QLatin1String("string") && v.isString()) return DefaultsValue(v.toString());
    if (tag == QLatin1String("strings") && v.isArray()) {
        QStringList list;
        for (const QJsonValue &s : v.toArray()) {
            // One wrong element refuses the whole list: leaving it out would write a shorter list
            // back to the file.
            if (!s.isString()) return std::nullopt;
            list.append(s.toString());
        }
        return DefaultsValue(list);
    }
    if (tag == QLatin1String("data") && v.isString()) {
        // The default decoding skips invalid characters and would yield other bytes without a
        // word; this option makes damaged text fail, so that it stays in the file as it is.
        auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r) return std::nullopt;
        return DefaultsValue(*r);
    }
    if (tag == QLatin1String("date") && v.isString()) {
        QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!t.isValid()) return std::nullopt;
        // Brought to UTC as encode() writes it: 10:00 with the offset +02:00 becomes 08:00Z. A
        // time typed without an offset is read as local time.
        return DefaultsValue(t.toUTC());
    }
    if (tag == QLatin1String("object") && v.isObject()) return DefaultsValue(v.toObject());
    if (tag == QLatin1String("array") && v.isArray()) return DefaultsValue(v.toArray());
    return std::nullopt;
}

// A JSON value as compact text.
QByteArray compact(const QJsonValue &v) {
    // A QJsonDocument holds only an array or an object at its top, so a bare value is wrapped in a
    // list first: 5 becomes "[5]", three bytes, of which mid(1, 1) leaves "5".
    const QByteArray list = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);  // without the list's brackets
}

// The file's text: a member a line, and so each setting under "values".
QByteArray fileText(const DefaultsMap &settings, const QJsonObject &unknown, const QJsonObject &unknownTop) {
    // The raw entries go in first, so a setting of the same key would win over them. The same
    // holds one level up, where the marker and the values are put over the stray keys.
    QJsonObject values = unknown;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) values.insert(it.key(), encode(it.value()));
    QJsonObject root = unknownTop;
    root.insert(kMarker, 1);
    root.insert(kValues, values);
    QByteArray out = "{\n";
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        out += "    " + compact(it.key()) + ": ";
        // Without settings the member is written by the other branch, as {} on its own line. In
        // both loops std::next() finds the last member, which must have no comma after it for the
        // file to parse again.
        if (it.key() == kValues && !values.isEmpty()) {
            out += "{\n";
            for (auto v = values.constBegin(); v != values.constEnd(); ++v)
                out += "        " + compact(v.key()) + ": " + compact(v.value()) +
                       (std::next(v) == values.constEnd() ? "\n" : ",\n");
            out += "    }";
        } else {
            out += compact(it.value());
        }
        out += std::next(it) == root.constEnd() ? "\n" : ",\n";
    }
    return out + "}\n";
}

// Whether `key` stands the same in both: the same value, or the same entry not
// understood, or nothing.
template <class Entries>
bool sameEntry(const Entries &a, const Entries &b, const QString &key) {
    const auto x = a.values.constFind(key), y = b.values.constFind(key);
    const bool inA = x != a.values.cend(), inB = y != b.values.cend();
    if (inA != inB || (inA && !sameDefaultsValue(*x, *y))) return false;
    // value() gives an undefined value for a missing key, so missing in both counts as equal,
    // while missing in one and null in the other does not.
    return a.unknown.value(key) == b.unknown.value(key);
}

// `key` in `to` as it stands in `from`.
template <class Entries>
void copyEntry(Entries &to, const Entries &from, const QString &key) {
    // Absence is copied too: a key that `from` lacks is removed from `to`, so a setting first
    // added by a save that was too large disappears again.
    if (const auto it = from.values.constFind(key); it != from.values.cend())
        to.values.insert(key, *it);
    else
        to.values.remove(key);
    if (from.unknown.contains(key))
        to.unknown.insert(key, from.unknown.value(key));
    else
        to.unknown.remove(key);
}

}  // namespace

std::unique_ptr<JsonFileDefaults> JsonFileDefaults::open(const QString &path, const QDateTime &now, QString *error,
                                                         qint64 maxBytes) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return std::unique_ptr<JsonFileDefaults>();
    };
    const QFileInfo fi(path);
    const QString folder = fi.absolutePath();
    if (!SafeFiles::makePrivateFolder(folder)) return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    if (!QFileInfo(folder).isWritable()) return fail(QStringLiteral("cannot write to the folder %1").arg(folder));

    // The absolute path keeps the store on the same file if the program's working directory
    // changes later.
    std::unique_ptr<JsonFileDefaults> store(new JsonFileDefaults(fi.absoluteFilePath(), maxBytes));
    // No file yet is a normal first start: the store is empty, and nothing is written before the
    // first change.
    if (!fi.exists()) return store;
    const BoundedRead::Result read = SafeFiles::read(path, maxBytes);
    // A file too large to be read may well be a good one: it is no damaged
    // file, and nothing replaces it.
    if (read.status == BoundedRead::Result::Status::tooLarge)
        return fail(QStringLiteral("%1 is %2, more than is read: it is left as it is, and settings are neither read "
                                   "from it nor saved to it")
                        .arg(path, read.reason));
    if (!read.ok()) return fail(QStringLiteral("cannot read %1 (%2)").arg(path, read.reason));
    if (!store->load(read.bytes)) {
        // The copy must exist before the store is handed out, because the first save replaces the
        // damaged file. Without a copy the open fails and the file stays.
        store->setAside_ = SafeFiles::setAside(path, now);
        if (!store->setAside_) return fail(QStringLiteral("%1 is damaged and could not be copied aside").arg(path));
        store->entries_.values.clear();
        store->entries_.unknown = {};
        store->unknownTop_ = {};
    }
    // What was read is within maxBytes, which gives takeBack() a state to return to before any
    // save has been made.
    store->fitting_ = store->entries_;
    return store;
}

std::unique_ptr<JsonFileDefaults> JsonFileDefaults::readExisting(const QString &path) {
    const auto bytes = SafeFiles::readAll(path, maxFileBytes);
    if (!bytes) return nullptr;
    std::unique_ptr<JsonFileDefaults> store(new JsonFileDefaults(path, maxFileBytes));
    if (!store->load(*bytes)) return nullptr;
    // From here change() records nothing and save() starts nothing. A setValue() still alters what
    // this object answers, since change() applies it before it looks at this flag.
    store->readOnly_ = true;
    return store;
}

// False means the file as a whole is no suite. A single entry that cannot be decoded does not fail
// the load. The marker only has to be a number: its value is not compared, and the next save
// writes 1.
bool JsonFileDefaults::load(const QByteArray &bytes) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject root = doc.object();
    if (!root.value(kMarker).isDouble() || !root.value(kValues).isObject()) return false;
    // Keys beside "values" are no settings (a "workMode" put at the top is not
    // read): said once, and kept as they are.
    QStringList strays;
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != kMarker && it.key() != kValues) {
            strays << QLatin1Char('"') + it.key() + QLatin1Char('"');
            unknownTop_.insert(it.key(), it.value());
        }
    if (!strays.isEmpty())
        std::fprintf(stderr, "wrenfield: %s: %s outside \"values\" is not read; settings go under \"values\"\n",
                     qPrintable(path_), qPrintable(strays.join(QStringLiteral(", "))));
    const QJsonObject values = root.value(kValues).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (auto v = decode(it.value()))
            entries_.values.insert(it.key(), *v);
        else
            entries_.unknown.insert(it.key(), it.value());
    }
    return true;
}

// Members are initialised in the order they are declared. `path` has been moved from by the time
// saves_ is built, so saves_ takes path_, which must stay declared before it.
JsonFileDefaults::JsonFileDefaults(QString path, qint64 maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes), saves_(path_, maxBytes_), context_(std::make_unique<QObject>()) {}

// The flush runs while all members still exist, as saved() uses them. Afterwards life_ goes, which
// tells a retry still held elsewhere that the store is gone.
JsonFileDefaults::~JsonFileDefaults() { flushAtQuit(); }

void JsonFileDefaults::flushAtQuit() {
    // After a quit's wait ran out, nothing is started that no one waits for.
    if (waitedOut_) return;
    // Makes saved() print a failure instead of handing SaveReports a retry.
    closing_ = true;
    flush(QDeadlineTimer(quitWaitMs));
}

void JsonFileDefaults::change(const QString &key, const std::function<bool()> &apply) {
    // `apply` must come first, since it makes the change in memory and tells whether there was
    // one. Storing what is already there therefore causes no write.
    if (!apply() || readOnly_) return;
    changed_.insert(key);
    unsaved_ = true;
    saveAtTurnEnd();
}

void JsonFileDefaults::saveAtTurnEnd() {
    // Three changes in one turn queue one call. Without an application no call could arrive, so
    // unsaved_ just stays set for flush().
    if (turnEndAsked_ || !QCoreApplication::instance()) return;
    turnEndAsked_ = true;
    // With context_ as the receiver, Qt drops a call still queued when the store is destroyed, so
    // the lambda cannot run on a dead `this`.
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            turnEndAsked_ = false;
            save();
        },
        Qt::QueuedConnection);
}

void JsonFileDefaults::save() {
    if (readOnly_ || !unsaved_ || saves_.running()) return;
    // Both marks are cleared before the save starts, so a change made while it runs sets them anew
    // and belongs to the next save.
    unsaved_ = false;
    Saving saving{entries_, std::exchange(changed_, {})};
    // The first function runs off the main thread and therefore owns its copies and does not touch
    // `this`; entries_ may change meanwhile. The second keeps `saving`, so that the outcome is
    // judged against what was really sent.
    saves_.start([entries = saving.entries,
                  top = unknownTop_] { return fileText(entries.values, entries.unknown, top); },
                 [this, saving](const OffThreadSave::Outcome &outcome) { saved(saving, outcome); });
}

void JsonFileDefaults::saved(const Saving &saving, const OffThreadSave::Outcome &outcome) {
    switch (outcome.status) {
        case OffThreadSave::Status::written:
            fitting_ = saving.entries;
            lastWriteOk_ = true;
            if (!closing_) SaveReports::succeeded(path_);
            break;
        case OffThreadSave::Status::failed:
            // A failed write was not refused for its size, so its values count as fitting; a later
            // save that is too large does not take them back. unsaved_ stays false, so the save()
            // at the end does not repeat the failure at once.
            fitting_ = saving.entries;
            lastWriteOk_ = false;
            if (closing_) {
                std::fprintf(stderr, "wrenfield: cannot save %s (%s)\n", qPrintable(path_), qPrintable(outcome.why));
                break;
            }
            // Tried again as saves of other files work again, each minute, and at quit.
            SaveReports::failed(path_, outcome.why, [this, life = std::weak_ptr<const char>(life_)](QString &) {
                // Must be tested before any member is touched, because the retry can outlive the
                // store.
                if (life.expired()) return SaveReports::RetryResult::failed;
                if (SaveReports::quitting()) {
                    // Made and waited for: the quit then says only what is
                    // true of the file. Its outcome is said as any save's.
                    unsaved_ = true;
                    // flush() answering true only means that no save is left to make or wait for.
                    // Whether the last one reached the file is in lastWriteOk_.
                    return flush(QDeadlineTimer(quitWaitMs)) && lastWriteOk_ ? SaveReports::RetryResult::written
                                                                              : SaveReports::RetryResult::failed;
                }
                // A save under way is followed by one of what changed meanwhile,
                // and its failure asks again: none more for the retry.
                if (!saves_.running()) {
                    unsaved_ = true;
                    save();
                }
                return SaveReports::RetryResult::failed;  // until that save is written
            });
            break;
        case OffThreadSave::Status::tooLarge: {
            const QStringList keys = takeBack(saving);
            if (keys.isEmpty()) break;  // each changed again since: the next save says
            std::fprintf(stderr,
                         "wrenfield: %s: the change%s of \"%s\" %s not kept: the settings file would be %s, more than "
                         "is read at start\n",
                         qPrintable(path_), keys.size() == 1 ? "" : "s",
                         qPrintable(keys.join(QStringLiteral("\", \""))), keys.size() == 1 ? "is" : "are",
                         qPrintable(BoundedRead::tooLargeReason(maxBytes_)));
            break;
        }
    }
    // Returns at once when nothing waits; otherwise it starts the save that save() turned away
    // while this one ran.
    save();  // what changed meanwhile
}

// Only the keys in `changed` can differ from fitting_ because of this save, so only they are
// looked at. If "work" went from 5 to 6 and a huge list was set in the same save, both are taken
// back, and "work" is 5 again. Had "work" become 7 meanwhile, it would stay 7.
QStringList JsonFileDefaults::takeBack(const Saving &saving) {
    QStringList keys;
    for (const QString &key : saving.changed) {
        if (!sameEntry(entries_, saving.entries, key)) continue;  // changed again: the next save judges it
        copyEntry(entries_, fitting_, key);
        keys << key;
    }
    // A QSet has no fixed order; sorting makes the message the same each time.
    keys.sort();
    return keys;
}

// Goes round until nothing runs and nothing waits. With a change made during save A, it waits for
// A, whose saved() starts B, then waits for B and returns true. A failed save leaves unsaved_
// false, so the loop ends instead of trying forever.
bool JsonFileDefaults::flush(QDeadlineTimer deadline) {
    for (;;) {
        if (saves_.running()) {
            if (!saves_.wait(deadline)) {
                // Keeps the destructor's flushAtQuit() from waiting a second time.
                waitedOut_ = true;
                std::fprintf(stderr,
                             "wrenfield: %s: a save did not end in time; the file holds what the one before it "
                             "saved\n",
                             qPrintable(path_));
                return false;
            }
            continue;
        }
        if (readOnly_ || !unsaved_) return true;
        save();
    }
}

std::optional<DefaultsValue> JsonFileDefaults::value(const QString &key) const {
    return findDefaultsValue(entries_.values, key);
}

void JsonFileDefaults::setValue(const QString &key, const DefaultsValue &v) {
    change(key, [&] {
        if (!storeDefaultsValue(entries_.values, key, v)) return false;
        // The new value takes the place of a raw entry, so that a key does not stand in both maps.
        entries_.unknown.remove(key);
        return true;
    });
}

// Also removes an entry that was not understood, though keys() does not list it. That counts as a
// change, or its line would stay in the file.
void JsonFileDefaults::remove(const QString &key) {
    change(key, [&] {
        const bool had = entries_.values.remove(key) > 0;
        const bool hadUnknown = entries_.unknown.contains(key);
        entries_.unknown.remove(key);
        return had || hadUnknown;
    });
}

QStringList JsonFileDefaults::keys() const { return entries_.values.keys(); }

QString defaultsSuitePath(const QString &suite) {
    // The generic location does not contain the application's name, so programs with different
    // names find the same suite.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Wrenfield/") + suite + QStringLiteral(".json"));
}
