#pragma once

#include "engine/records.h"

#include <QSet>
#include <QString>

#include <optional>

// The few parts of the day a view writes itself; everything else a view
// changes through the controller's actions. Each write stores the value and
// announces it as the day model's own setter would.
class DayEditor {
public:
    virtual ~DayEditor() = default;

    // The manual picker's choice, made just before the view asks for the break
    // to start: it becomes the drawn activity, and it is not the day's anchor.
    virtual void pickActivity(const Activity &a) = 0;
    // The check-in's note, as typed.
    virtual void editNote(const QString &text) = 0;
    // The check-in's room state (1 spotless … 3 rough), or none.
    virtual void rateMess(const std::optional<qint64> &mess) = 0;
    // The morning checklist's ticks (stored for today unless previewing).
    virtual void setChecks(const QSet<int> &checks) = 0;
    // A focus to-do typed on the morning screen (pinned: the only pinned one).
    virtual void addTodo(const QString &title, bool pinned) = 0;
    // The workspace's focus to-do card: tick, star, remove, clear the finished ones.
    virtual void toggleTodo(const QString &id) = 0;
    virtual void togglePinTodo(const QString &id) = 0;
    virtual void deleteTodo(const QString &id) = 0;
    virtual void clearCompletedTodos() = 0;
    // Reads today's morning brief / tonight's evening brief from their files again.
    virtual void loadBriefing() = 0;
    virtual void loadEvening() = 0;
};
