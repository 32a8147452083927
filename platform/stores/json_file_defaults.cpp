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
#include <iterator>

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

// A JSON value as compact text.
QByteArray compact(const QJsonValue &v) {
    const QByteArray list = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);  // without the list's brackets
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

    std::unique_ptr<JsonFileDefaults> store(new JsonFileDefaults(fi.absoluteFilePath(), maxBytes));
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
    std::unique_ptr<JsonFileDefaults> store(new JsonFileDefaults(path, maxFileBytes));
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

QByteArray JsonFileDefaults::text() const {
    QJsonObject values = unknown_;
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) values.insert(it.key(), encode(it.value()));
    QJsonObject root = unknownTop_;
    root.insert(kMarker, 1);
    root.insert(kValues, values);
    // A member a line, and so each setting under "values".
    QByteArray out = "{\n";
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        out += "    " + compact(it.key()) + ": ";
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

bool JsonFileDefaults::save() {
    if (readOnly_) return true;
    const QByteArray bytes = text();
    if (bytes.size() > maxBytes_) return false;
    lastWriteOk_ = SafeFiles::writeAtomic(path_, bytes);
    return true;
}

void JsonFileDefaults::change(const QString &key, const std::function<bool()> &apply) {
    const DefaultsMap values = values_;
    const QJsonObject unknown = unknown_;
    if (!apply() || save()) return;
    values_ = values;
    unknown_ = unknown;
    std::fprintf(stderr,
                 "wrenfield: %s: the change of \"%s\" is not kept: the settings file would be %s, more than is read "
                 "at start\n",
                 qPrintable(path_), qPrintable(key), qPrintable(BoundedRead::tooLargeReason(maxBytes_)));
}

std::optional<DefaultsValue> JsonFileDefaults::value(const QString &key) const {
    return findDefaultsValue(values_, key);
}

void JsonFileDefaults::setValue(const QString &key, const DefaultsValue &v) {
    change(key, [&] {
        if (!storeDefaultsValue(values_, key, v)) return false;
        unknown_.remove(key);
        return true;
    });
}

void JsonFileDefaults::remove(const QString &key) {
    change(key, [&] {
        const bool had = values_.remove(key) > 0;
        const bool hadUnknown = unknown_.contains(key);
        unknown_.remove(key);
        return had || hadUnknown;
    });
}

QStringList JsonFileDefaults::keys() const { return values_.keys(); }

QString defaultsSuitePath(const QString &suite) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Wrenfield/") + suite + QStringLiteral(".json"));
}
