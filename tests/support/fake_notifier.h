/*
 * Keeps each notification in a list and returns a preset result, so a refused one is still
 * recorded.
 */
#pragma once

#include "platform/notify/notifier.h"

#include <QList>
#include <utility>

// Records the notifications instead of showing them.
class FakeNotifier final : public Notifier {
public:
    bool notify(const QString &title, const QString &body) override {
        shown.append({title, body});
        return available;
    }
    QList<std::pair<QString, QString>> shown;
    bool available = true;
};
