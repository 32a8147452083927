#pragma once
// Clickable areas of a painted screen. The screen lists them while it paints (so they
// match what the user sees); a click is a press and a release inside the same area.
// The older form: a screen laid out ahead of its paint uses PaintedButtons
// (kit/painted_buttons.h), whose buttons the keyboard and screen readers reach too.

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <functional>

class HitRegions {
public:
    struct Region {
        QString name;
        QRectF rect;
        std::function<void()> action;
    };

    void clear() { regions_.clear(); }
    void add(const QString &name, const QRectF &rect, std::function<void()> action) {
        regions_.append({name, rect, std::move(action)});
    }
    // Topmost region under the point (the one added last), or none.
    const Region *at(QPointF p) const {
        for (auto it = regions_.crbegin(); it != regions_.crend(); ++it)
            if (it->rect.contains(p)) return &*it;
        return nullptr;
    }
    std::optional<QRectF> rect(const QString &name) const {
        for (const Region &r : regions_)
            if (r.name == name) return r.rect;
        return std::nullopt;
    }
    QStringList names() const {
        QStringList out;
        for (const Region &r : regions_) out << r.name;
        return out;
    }

    // Mouse handling: remember the region pressed, fire when released over it.
    void press(QPointF p) {
        const Region *r = at(p);
        pressed_ = r ? r->name : QString();
    }
    void release(QPointF p) {
        const Region *r = at(p);
        const QString was = pressed_;
        pressed_.clear();
        if (r && !was.isEmpty() && r->name == was && r->action) {
            auto action = r->action;  // the action may repaint and replace the list
            action();
        }
    }

private:
    QList<Region> regions_;
    QString pressed_;
};
