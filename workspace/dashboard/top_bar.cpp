/*
 * Computes the bar as a plain value and then paints it or exposes its buttons from that value.
 * TopBar::layoutOf() places the brand group from the left edge and the buttons from the right edge
 * inwards, around one shared centre line. paint() and paintedButtons() both read the resulting
 * capsules, so what is drawn and what can be pressed share the same rectangles. TopBarView holds
 * one such value, and a press travels back as the button's integer action, cast to TopBar::Button
 * for the callback.
 */
#include "workspace/dashboard/top_bar.h"

#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
const QString kBrand = QStringLiteral("Wrenfield");
const QString kBadge = QStringLiteral("Phone Synced");

QFont buttonFont() { return WFFont::rounded(12, WFFont::Semibold); }
QFont brandFont() { return WFFont::rounded(16.5, WFFont::Black); }
QFont badgeFont() { return WFFont::rounded(11, WFFont::Semibold); }
QFont segmentFont(bool active) { return WFFont::rounded(11.5, active ? WFFont::Bold : WFFont::Medium); }

// A capsule button of the bar ending at `right`: symbol and title.
TopBar::Capsule capsule(TopBar::Button button, const QString &name, const QString &icon, const QString &title,
                        qreal right, qreal centreY, const QColor &fill, const QColor &border, const QColor &fg) {
    // The width is 11 padding, a 12 icon slot, a 5 gap, the title and 11 padding: a title 50 wide
    // gives 89. paintCapsule() repeats these offsets, so both have to change together.
    const qreal tw = QFontMetricsF(buttonFont()).horizontalAdvance(title);
    const qreal h = QFontMetricsF(buttonFont()).height() + 12;
    const qreal w = 11 + 12 + 5 + tw + 11;
    return {button, name, title, icon, QRectF(right - w, centreY - h / 2, w, h), fill, border, fg, false};
}

void paintCapsule(QPainter &p, const TopBar::Capsule &c, qreal centreY) {
    const QRectF &r = c.rect;
    const qreal h = r.height();
    QPainterPath cap;
    cap.addRoundedRect(r, h / 2, h / 2);
    p.fillPath(cap, c.fill);
    p.setPen(QPen(c.border, 1));
    p.setBrush(Qt::NoBrush);
    QPainterPath inner;
    inner.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), h / 2 - 0.5, h / 2 - 0.5);
    p.drawPath(inner);
    WFSymbol::draw(p, c.icon, QPointF(r.left() + 11 + 6, centreY), 11, c.foreground);
    // The height was the font's height plus 12, so h - 12 gives back the text height and centres
    // the title.
    WFText::draw(p, QPointF(r.left() + 11 + 12 + 5, centreY - (h - 12) / 2), 0, c.title, buttonFont(), c.foreground);
}

void paintSegment(QPainter &p, const TopBar::Capsule &s, qreal centreY) {
    const QRectF &r = s.rect;
    if (s.active) {
        QPainterPath sp;
        sp.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(sp, WFTheme::white(0.14));
    }
    // Half of the 11 icon slot, after 11 of padding; the widths in layoutOf() count the same slot.
    WFSymbol::draw(p, s.icon, QPointF(r.left() + 11 + 5.5, centreY), 10.5, s.foreground);
    const QFont f = segmentFont(s.active);
    WFText::draw(p, QPointF(r.left() + 11 + 11 + 5, centreY - QFontMetricsF(f).height() / 2), 0, s.title, f,
                 s.foreground);
}
}  // namespace

// Matches the height capsule() computes, but never falls below 28.
qreal TopBar::height() { return std::max<qreal>(28, QFontMetricsF(buttonFont()).height() + 12); }

TopBar TopBar::layoutOf(const Facts &t, qreal width) {
    TopBar b;
    b.facts = t;
    const qreal cy = top + height() / 2;
    b.centreY = cy;
    qreal x = side;
    // The emblem is positioned by its centre: with side 20 it sits at x = 32, and the brand name
    // starts at 20 + 24 + 9 = 53.
    b.emblem = QPointF(x + 12, cy);
    x += 24 + 9;
    b.brand = QPointF(x, cy - QFontMetricsF(brandFont()).height() / 2);
    x += WFText::measure(kBrand, brandFont()).width + 9;
    if (t.syncBadge) {
        const qreal h = QFontMetricsF(badgeFont()).height() + 8;
        // Padding 9, a dot 6 wide, a gap of 5, the text and 9 again. Without the sync badge the
        // rectangle stays empty and paint() skips it.
        b.badge = QRectF(x, cy - h / 2, 9 + 6 + 5 + QFontMetricsF(badgeFont()).horizontalAdvance(kBadge) + 9, h);
    }

    // From the right edge: settings, rooms, the mode switch.
    qreal right = width - side;
    // Placed first because the others depend on its left edge. In a bar 1000 wide it ends at 980;
    // if it is 89 wide it starts at 891, and the next item ends at 879.
    const Capsule settings = capsule(Button::settings, QStringLiteral("settings"), QStringLiteral("slider.horizontal.3"),
                                     QStringLiteral("Settings"), right, cy, WFTheme::white(0.07), WFTheme::white(0.11),
                                     WFTheme::ink);
    right = settings.rect.left() - 12;
    std::optional<Capsule> rooms;
    // With no rooms text, right stays where settings left it, so the mode switch moves up beside
    // the settings button.
    if (t.rooms) {
        const QColor c = t.roomsNeedYou ? WFTheme::amber : QColor(Qt::white);
        rooms = capsule(Button::rooms, QStringLiteral("rooms"), QStringLiteral("house.fill"), *t.rooms, right, cy,
                        WFTheme::alpha(c, 0.09), WFTheme::alpha(c, 0.18), t.roomsNeedYou ? WFTheme::amber : WFTheme::ink);
        right = rooms->rect.left() - 12;
    }
    const struct {
        Button button;
        QString name, title, icon;
        bool active;
    } segs[2] = {{Button::elastic, QStringLiteral("elastic"), QStringLiteral("Elastic Agents"),
                  QStringLiteral("bolt.fill"), t.elastic},
                 {Button::classic, QStringLiteral("classic"), QStringLiteral("Classic 5/25"), QStringLiteral("timer"),
                  !t.elastic}};
    qreal segW[2];
    // Measured with the active font for both segments, so the height does not depend on which mode
    // is on. The widths below do use each segment's own weight.
    const qreal segH = QFontMetricsF(segmentFont(true)).height() + 10;
    for (int i = 0; i < 2; ++i)
        segW[i] = 11 + 11 + 5 + QFontMetricsF(segmentFont(segs[i].active)).horizontalAdvance(segs[i].title) + 11;
    // Adds the 2 between the segments and 3 of padding at either end: segments of 120 and 100 make
    // a switch 228 wide.
    const qreal switchW = segW[0] + segW[1] + 2 + 6;
    b.modeSwitch = QRectF(right - switchW, cy - segH / 2 - 3, switchW, segH + 6);
    qreal sx = b.modeSwitch.left() + 3;
    for (int i = 0; i < 2; ++i) {
        const QColor fg = segs[i].active ? WFTheme::ink : WFTheme::inkMuted;
        // Fill and border are transparent placeholders: paintSegment() ignores them and draws its
        // own background for the active segment.
        b.buttons << Capsule{segs[i].button, segs[i].name, segs[i].title, segs[i].icon,
                             QRectF(sx, cy - segH / 2, segW[i], segH), Qt::transparent, Qt::transparent, fg,
                             segs[i].active};
        sx += segW[i] + 2;
    }
    // Appended left to right, although the positions were worked out from the right.
    if (rooms) b.buttons << *rooms;
    b.buttons << settings;
    return b;
}

void TopBar::paint(QPainter &p) const {
    WFWheelEmblem::paint(p, emblem, 24);
    WFText::draw(p, brand, 0, kBrand, brandFont(), WFTheme::ink);
    if (!badge.isEmpty()) {
        const qreal h = badge.height();
        QPainterPath cap;
        cap.addRoundedRect(badge, h / 2, h / 2);
        p.fillPath(cap, WFTheme::white(0.045));
        p.setPen(Qt::NoPen);
        p.setBrush(WFTheme::mint);
        p.drawEllipse(QPointF(badge.left() + 9 + 3, centreY), 3, 3);
        WFText::draw(p, QPointF(badge.left() + 9 + 6 + 5, centreY - QFontMetricsF(badgeFont()).height() / 2), 0,
                     kBadge, badgeFont(), WFTheme::inkMuted);
    }
    QPainterPath swp;
    swp.addRoundedRect(modeSwitch, modeSwitch.height() / 2, modeSwitch.height() / 2);
    p.fillPath(swp, WFTheme::white(0.06));
    p.setPen(QPen(WFTheme::white(0.09), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(swp);
    for (const Capsule &c : buttons) {
        // The two mode segments lie inside the switch's background, painted just before, so they
        // must come after it.
        if (c.button == Button::elastic || c.button == Button::classic)
            paintSegment(p, c, centreY);
        else
            paintCapsule(p, c, centreY);
    }
}

QList<PaintedButton> TopBar::paintedButtons() const {
    QList<PaintedButton> out;
    for (const Capsule &c : buttons) {
        out << PaintedButton{.name = c.name, .rect = c.rect, .action = int(c.button), .accessibleName = c.title};
    }
    return out;
}

TopBarView::TopBarView(std::function<void(TopBar::Button)> press, QWidget *parent)
    : QWidget(parent), buttons_(this, [press = std::move(press)](const PaintedButton &b) { press(TopBar::Button(b.action)); }) {
    // Lets the view take keyboard focus both by tabbing and by clicking.
    setFocusPolicy(Qt::StrongFocus);
}

void TopBarView::setBar(const TopBar &bar) {
    bar_ = bar;
    // The buttons are replaced along with the bar, so pressing follows the new rectangles and not
    // those of the previous layout.
    buttons_.set(bar_.paintedButtons());
}

void TopBarView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    bar_.paint(p);
    buttons_.paintFocus(p);
}
