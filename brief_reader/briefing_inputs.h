#pragma once
// What the brief reader card shows and offers; its callers fill every field (only
// `maxHeight` and `editionLabel` have defaults). An absent callback hides its chip.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <limits>
#include <optional>

struct BriefingInputs {
    std::optional<QString> text;  // the brief in Markdown; absent or showing nothing: the built-in edition
    bool writing = false;         // a brief is being written now
    QString empty;                // the built-in edition's hint; empty: no hint
    qreal maxHeight = 820;        // the card's most height; infinity: only the container bounds it
    QString editionLabel = QStringLiteral("MORNING EDITION");
    std::optional<QString> daylightSummary;
    QList<QHash<QString, QString>> fallbackEvents;  // keys "when" and "title"; the first shownEvents are shown
    QString fallbackLacks;                          // what the calendar could not list of them; empty: nothing
    std::optional<QString> fallbackBreakSummary;
    std::optional<QString> fallbackRoomCue;
    std::function<void()> onRefresh;
    std::function<void()> onCopyPrompt;
    std::function<void()> onPaste;
    std::function<void()> onExpandFullscreen;  // present: the compact variant
    QString statusBanner;                      // empty: no banner

    static constexpr qreal unbounded = std::numeric_limits<qreal>::infinity();
    static constexpr qsizetype shownEvents = 5;
};
