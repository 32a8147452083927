#pragma once

#include "ports/ding_port.h"

#include <QStringList>

// Records what the day model asked of the calendar bridge.
class FakeDingPort final : public DingPort {
public:
    void cancel(const std::optional<QString> &reminderId) override {
        calls.append(QStringLiteral("cancel:") + reminderId.value_or(QStringLiteral("-")));
    }
    void endEvent(const std::optional<QString> &eventId) override {
        calls.append(QStringLiteral("endEvent:") + eventId.value_or(QStringLiteral("-")));
    }
    QStringList calls;
};
