/*
 * Supplies the small activity queries and the hash functions of the record types. Each qHash
 * passes its fields in turn through a Hasher, whose seed carries the result from one field to the
 * next, so the order of the calls affects the hash.
 */
#include "engine/records.h"

QString Activity::title() const { return emoji + QLatin1Char(' ') + name; }

bool Activity::isChore() const { return category == QLatin1String("home") || Engine::isRoom(*this); }

bool Engine::isRoom(const Activity &a) { return a.groups && a.groups->contains(QStringLiteral("clean")); }

namespace {

// Feeds values into one running seed, in order.
struct Hasher {
    size_t seed;

    void add(const QString &s) { seed = qHashMulti(seed, s); }
    void add(qint64 v) { seed = qHashMulti(seed, v); }
    void add(bool v) { seed = qHashMulti(seed, v); }
    // Both zeros compare equal but differ in their bits, so they are brought to one form before
    // hashing.
    void add(double v) { seed = qHashMulti(seed, v == 0.0 ? 0.0 : v); }
    void add(const QDateTime &d) {
        // The validity flag keeps an invalid date apart from the valid instant at 0 ms.
        seed = qHashMulti(seed, d.isValid() ? d.toMSecsSinceEpoch() : qint64(0), d.isValid());
    }
    template <typename T>
    void add(const QList<T> &list) {
        // The count marks where a list ends, so elements moved between neighbouring lists change
        // the input.
        add(qint64(list.size()));
        for (const T &e : list) add(e);
    }
    template <typename T>
    void add(const std::optional<T> &o) {
        add(o.has_value());
        if (o) add(*o);
    }
};

}  // namespace

// A field added here must also take part in operator==, or equal activities could hash differently
// and be missed in a QHash lookup.
size_t qHash(const Activity &a, size_t seed) {
    Hasher h{seed};
    h.add(a.id);
    h.add(a.emoji);
    h.add(a.name);
    h.add(a.category);
    h.add(a.how);
    h.add(a.maxPerDay);
    h.add(a.minGap);
    h.add(a.from);
    h.add(a.to);
    h.add(a.weight);
    h.add(a.groups);
    h.add(a.anchor);
    h.add(a.soft);
    h.add(a.next);
    h.add(a.daylight);
    h.add(a.notFirst);
    h.add(a.seated);
    h.add(a.weeklyMax);
    h.add(a.months);
    h.add(a.endsDay);
    h.add(a.afterDay);
    h.add(a.days);
    h.add(a.off);
    return h.seed;
}

size_t qHash(const GroupRule &r, size_t seed) {
    Hasher h{seed};
    h.add(r.cap);
    h.add(r.gap);
    return h.seed;
}

size_t qHash(const CategoryRule &r, size_t seed) {
    Hasher h{seed};
    h.add(r.target);
    h.add(r.cap);
    return h.seed;
}

size_t qHash(const Done &d, size_t seed) {
    Hasher h{seed};
    h.add(d.id);
    h.add(d.category);
    h.add(d.at);
    // Unfinished and not done feed different input: the first gives just a false presence flag,
    // the second true and then false.
    h.add(d.completed);
    h.add(d.note);
    h.add(d.skipped);
    h.add(d.mins);
    h.add(d.mess);
    return h.seed;
}
