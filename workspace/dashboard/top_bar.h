#pragma once
// The workspace's top bar, laid out as a value: the brand group (wheel emblem, name, the
// phone-sync badge) on the left; the work-mode switch, the rooms button and the settings
// button from the right. The workspace lays it out when its width or what the bar shows
// changes; its paint only draws it.
#include "kit/painted_buttons.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

struct TopBar {
    // What the bar shows.
    struct Facts {
        bool syncBadge = false;
        bool elastic = false;
        std::optional<QString> rooms;  // absent: no rooms button; "Rooms" or "Rooms (2)"
        bool roomsNeedYou = false;
        bool operator==(const Facts &) const = default;
    };
    // Its buttons, as data.
    enum class Button { elastic, classic, rooms, settings };
    struct Capsule {
        Button button;
        QString name;  // "elastic", "classic", "rooms", "settings"
        QString title, icon;
        QRectF rect;
        QColor fill, border, foreground;
        bool active = false;  // a mode segment: the mode now
    };

    static constexpr qreal top = 26, side = 20;
    static qreal height();  // of the row of buttons

    Facts facts;
    qreal centreY = 0;
    QPointF emblem;  // its centre
    QPointF brand;   // "Wrenfield", its top-left
    QRectF badge;    // empty: none
    QRectF modeSwitch;
    QList<Capsule> buttons;  // the two segments, then rooms (when shown) and settings

    static TopBar layoutOf(const Facts &facts, qreal width);
    void paint(QPainter &p) const;
    // The buttons as the kit's painted buttons (the action id is the Button).
    QList<PaintedButton> paintedButtons() const;
};

// The top bar on the workspace's canvas: it draws the bar laid out for it and serves its
// buttons to the mouse, the keyboard and screen readers.
class TopBarView : public QWidget {
    Q_OBJECT

public:
    TopBarView(std::function<void(TopBar::Button)> press, QWidget *parent);
    void setBar(const TopBar &bar);
    const TopBar &bar() const { return bar_; }
    PaintedButtons &buttons() { return buttons_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TopBar bar_;
    PaintedButtons buttons_;
};
