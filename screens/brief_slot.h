#pragma once
// Where a day screen shows the brief reader card: holds the card and hands it the
// screen's inputs, rebuilding it only when they change, so a redraw of the screen does
// not re-read the brief.

#include "app/neighbours/calendar_bridge.h"

#include <QWidget>
#include <functional>
#include <optional>

class BriefSlot : public QWidget {
public:
    struct Inputs {
        std::optional<QString> text;
        bool writing = false;
        QString empty;
        qreal maxHeight = 820;
        QString editionLabel = QStringLiteral("MORNING EDITION");
        std::optional<QString> daylightSummary;
        QList<DayEvent> fallbackEvents;
        std::optional<QString> fallbackBreakSummary;
        std::optional<QString> fallbackRoomCue;
        std::function<void()> onRefresh, onCopyPrompt, onPaste;
        QString statusBanner;
    };

    explicit BriefSlot(QWidget *parent = nullptr);
    void setInputs(const Inputs &in);
    const Inputs &inputs() const { return in_; }
    // How many times the card was given new inputs.
    int rebuilds() const { return rebuilds_; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    Inputs in_;
    bool set_ = false;
    int rebuilds_ = 0;
    QWidget *card_ = nullptr;
};
