#pragma once

#include "model/brain.h"  // the defaults store it keeps its list in

#include <QSet>
#include <QStringList>

// The identifiers of other devices' breaks already taken into the history, as
// kept under "syncedRemoteDirectiveIDs": the most recently processed ones, at
// most `kept` of them, oldest first.
class ProcessedDirectives {
public:
    static constexpr qsizetype kept = 200;

    // A missing or malformed value reads as none.
    explicit ProcessedDirectives(const DefaultsStore &d) {
        for (const QString &id : d.stringList(key()).valueOr({}))
            if (!set_.contains(id)) {
                set_.insert(id);
                order_.append(id);
            }
    }

    bool contains(const QString &id) const { return set_.contains(id); }

    // Marks `id` processed now (one marked before counts as processed again).
    void add(const QString &id) {
        if (set_.contains(id))
            order_.removeOne(id);
        else
            set_.insert(id);
        order_.append(id);
    }

    // Stores the newest `kept`; an unchanged list is not written again.
    void store(DefaultsStore &d) const {
        const QStringList newest = order_.size() > kept ? order_.mid(order_.size() - kept) : order_;
        const auto stored = d.stringList(key());
        if (stored.found() && stored.value == newest) return;
        d.setStringList(key(), newest);
    }

    static QString key() { return QStringLiteral("syncedRemoteDirectiveIDs"); }

private:
    QStringList order_;
    QSet<QString> set_;
};
