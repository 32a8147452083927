#include "platform/stores/json_file_defaults.h"

#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimeZone>
#include <cmath>
#include <cstdio>

namespace {

const QLatin1String kMarker("wrenfieldDefaults");
const QLatin1String kValues("values");

QJsonValue encodeDouble(double d) {
    if (std::isnan(d)) return QStringLiteral("nan");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return d;
}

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
            if constexpr (std::is_same_v<T, bool>)
                o.insert(QStringLiteral("bool"), x);
            else if constexpr (std::is_same_v<T, qint64>) {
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
            if (!s.isString()) return std::nullopt;
            list.append(s.toString());
        }
        return DefaultsValue(list);
    }
    if (tag == QLatin1String("data") && v.isString()) {
        auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r) return std::nullopt;
        return DefaultsValue(*r);
    }
    if (tag == QLatin1String("date") && v.isString()) {
        QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!t.isValid()) return std::nullopt;
        return DefaultsValue(t.toUTC());
    }
    if (tag == QLatin1String("object") && v.isObject()) return DefaultsValue(v.toObject());
    if (tag == QLatin1String("array") && v.isArray()) return DefaultsValue(v.toArray());
    return std::nullopt;
}

}  // namespace

std::unique_ptr<JsonFileDefaults> JsonFileDefaults::open(const QString &path, const QDateTime &now, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return std::unique_ptr<JsonFileDefaults>();
    };
    const QFileInfo fi(path);
    const QString folder = fi.absolutePath();
    if (!SafeFiles::makePrivateFolder(folder)) return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    if (!QFileInfo(folder).isWritable()) return fail(QStringLiteral("cannot write to the folder %1").arg(folder));

    std::unique_ptr<JsonFileDefaults> store(new JsonFileDefaults(fi.absoluteFilePath()));
    if (!fi.exists()) return store;
    const BoundedRead::Result read = SafeFiles::read(path, maxFileBytes);
    // A file too large to be a suite is never loaded: it counts as damaged.
    const bool tooLarge = read.status == BoundedRead::Result::Status::tooLarge;
    if (!read.ok() && !tooLarge) return fail(QStringLiteral("cannot read %1 (%2)").arg(path, read.reason));
    if (tooLarge || !store->load(read.bytes)) {
        store->setAside_ = SafeFiles::setAside(path, now);
        if (!store->setAside_) return fail(QStringLiteral("%1 is damaged and could not be copied aside").arg(path));
        store->values_.clear();
        store->unknown_ = {};
        store->unknownTop_ = {};
    }
    return store;
}

std::unique_ptr<JsonFileDefaults> JsonFileDefaults::readExisting(const QString &path) {
    const auto bytes = SafeFiles::readAll(path, maxFileBytes);
    if (!bytes) return nullptr;
    std::unique_ptr<JsonFileDefaults> store(new JsonFileDefaults(path));
    if (!store->load(*bytes)) return nullptr;
    store->readOnly_ = true;
    return store;
}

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
            values_.insert(it.key(), *v);
        else
            unknown_.insert(it.key(), it.value());
    }
    return true;
}

void JsonFileDefaults::save() {
    if (readOnly_) return;
    QJsonObject values = unknown_;
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) values.insert(it.key(), encode(it.value()));
    QJsonObject root = unknownTop_;
    root.insert(kMarker, 1);
    root.insert(kValues, values);
    lastWriteOk_ = SafeFiles::writeAtomic(path_, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

std::optional<DefaultsValue> JsonFileDefaults::value(const QString &key) const {
    return findDefaultsValue(values_, key);
}

void JsonFileDefaults::setValue(const QString &key, const DefaultsValue &v) {
    if (!storeDefaultsValue(values_, key, v)) return;
    unknown_.remove(key);
    save();
}

void JsonFileDefaults::remove(const QString &key) {
    const bool had = values_.remove(key) > 0;
    const bool hadUnknown = unknown_.contains(key);
    unknown_.remove(key);
    if (had || hadUnknown) save();
}

QStringList JsonFileDefaults::keys() const { return values_.keys(); }

QString defaultsSuitePath(const QString &suite) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Wrenfield/") + suite + QStringLiteral(".json"));
}
