#include "screens/pick_grid.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "model/day_editor.h"
#include "screens/overlay_view.h"
#include "kit/big_button.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/pretty.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHash>
#include <QSet>
#include <QWheelEvent>

namespace {
const double kWidth = 1080, kGridH = 580, kTileW = 350, kTileH = 84, kGap = 14;
QColor qcolor(const Rgb &c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b)); }
}  // namespace

PickGrid::PickGrid(const Brain &b, AppActions &app, OverlayView &overlay, QWidget *parent)
    : QWidget(parent), b_(b), app_(app), overlay_(overlay) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The list shows the catalog and the extra wheel activities; nothing else the model announces.
    for (auto signal : {&Brain::catalogChanged, &Brain::injectedActivitiesChanged})
        connect(&b_, signal, this, [this] { update(); });
}

QList<Activity> PickGrid::activities() const {
    QList<Activity> listed;
    QSet<QString> ids;
    for (const Activity &a : b_.catalog().activities) {
        if (a.off.value_or(false) || a.afterDay.value_or(false)) continue;
        listed << a;
        ids.insert(a.id);
    }
    QList<Activity> out;
    for (const Activity &a : b_.injectedActivities())
        if (!ids.contains(a.id)) out << a;
    return out + listed;
}

QStringList PickGrid::chips() const { return chipsOf(activities()); }

QList<Activity> PickGrid::filtered() const { return filter(activities()); }

QStringList PickGrid::chipsOf(const QList<Activity> &all) {
    QStringList cats;
    for (const Activity &a : all)
        if (!cats.contains(a.category)) cats << a.category;
    cats.sort();
    return QStringList{QStringLiteral("all")} + cats;
}

QList<Activity> PickGrid::filter(const QList<Activity> &all) const {
    const QString sel = overlay_.selectedPickCategory;
    if (sel == QLatin1String("all")) return all;
    QList<Activity> out;
    for (const Activity &a : all)
        if (a.category == sel) out << a;
    return out;
}

void PickGrid::pick(const Activity &a) {
    overlay_.setPicking(false);
    app_.dayEditor().pickActivity(a);
    app_.goBreak();
}

void PickGrid::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void PickGrid::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

void PickGrid::wheelEvent(QWheelEvent *e) {
    const QPointF pos = e->position();
    const QPoint d = e->pixelDelta().isNull() ? e->angleDelta() / 2 : e->pixelDelta();
    if (gridRect_.contains(pos)) {
        gridScroll_ = qBound(0.0, gridScroll_ - d.y(), gridMax_);
        update();
    } else if (chipRect_.contains(pos)) {
        chipScroll_ = qBound(0.0, chipScroll_ - (d.x() ? d.x() : d.y()), chipMax_);
        update();
    }
}

void PickGrid::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    regions_.clear();
    // One read of the catalog for the lists and one tint lookup per category, per paint.
    const QList<Activity> all = activities();
    const QList<Activity> shown = filter(all);
    const QStringList chipKeys = chipsOf(all);
    QHash<QString, QColor> tints;
    auto tintOf = [&](const QString &category) {
        if (!tints.contains(category)) tints.insert(category, qcolor(b_.tint(category)));
        return tints.value(category);
    };

    const QFont kickerFont = WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), 1.4);
    const QFont titleFont = WFFont::rounded(34, WFFont::Black);
    const QString kicker = QStringLiteral("CHOOSE YOUR BREAK");
    const QString title = QStringLiteral("What needs your attention off-screen?");
    const WFText::Block kb = WFText::measure(kicker, kickerFont);
    const WFText::Block tb = WFText::measure(title, titleFont);
    BigButtonStyle back{QStringLiteral("Back to Wheel"), QStringLiteral("arrow.uturn.backward"), WFTheme::mint, false,
                        true};
    const QSizeF bs = BigButton::capsuleSize(back);
    const double headerH = qMax(kb.height + 4 + tb.height, bs.height());
    const QFont chipFontOn = WFFont::rounded(13, WFFont::Bold), chipFontOff = WFFont::rounded(13, WFFont::Medium);
    const double chipH = 8 + QFontMetricsF(chipFontOn).height() + 8;
    const double total = headerH + 22 + chipH + 22 + kGridH;
    const double left = width() / 2.0 - kWidth / 2;
    double y = qMax(36.0, height() / 2.0 - total / 2);

    // 1. Header.
    {
        const double ty = y + (headerH - (kb.height + 4 + tb.height)) / 2;
        WFText::draw(p, QPointF(left, ty), 0, kicker, kickerFont, WFTheme::mint);
        WFText::draw(p, QPointF(left, ty + kb.height + 4), kWidth - bs.width() - 8, title, titleFont, WFTheme::ink,
                     Qt::AlignLeft, 1);
        const QRectF br(left + kWidth - bs.width(), y + (headerH - bs.height()) / 2, bs.width(), bs.height());
        BigButton::paint(p, br, back);
        regions_.add(QStringLiteral("back"), br, [this] { overlay_.setPicking(false); });
        y += headerH + 22;
    }
    // 2. Chips, scrolling sideways.
    {
        chipRect_ = QRectF(left, y, kWidth, chipH);
        p.save();
        p.setClipRect(chipRect_.adjusted(0, -2, 0, 2));
        double x = left - chipScroll_;
        for (const QString &key : chipKeys) {
            const bool on = key == overlay_.selectedPickCategory;
            const bool isAll = key == QLatin1String("all");
            const QString label = isAll ? QStringLiteral("All (%1)").arg(all.size()) : pretty(key);
            const QFont f = on ? chipFontOn : chipFontOff;
            const WFText::Block lb = WFText::measure(label, f);
            const double w = 14 + (isAll ? 0 : 7 + 6) + lb.width + 14;
            const QRectF r(x, y, w, chipH);
            QPainterPath cap;
            cap.addRoundedRect(r, chipH / 2, chipH / 2);
            p.fillPath(cap, WFTheme::white(on ? 0.16 : 0.05));
            p.setPen(QPen(WFTheme::white(on ? 0.24 : 0.08), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), chipH / 2 - 0.5, chipH / 2 - 0.5);
            double tx = r.left() + 14;
            if (!isAll) {
                p.setPen(Qt::NoPen);
                p.setBrush(tintOf(key));
                p.drawEllipse(QPointF(tx + 3.5, r.center().y()), 3.5, 3.5);
                tx += 13;
            }
            WFText::draw(p, QPointF(tx, r.center().y() - lb.height / 2), 0, label, f,
                         on ? WFTheme::ink : WFTheme::inkMuted);
            const QRectF hit = r.intersected(chipRect_);
            if (!hit.isEmpty())
                regions_.add(QStringLiteral("chip:") + key, hit, [this, key] {
                    overlay_.selectedPickCategory = key;
                    gridScroll_ = 0;
                    update();
                });
            x += w + 8;
        }
        chipMax_ = qMax(0.0, (x - 8 + chipScroll_) - (left + kWidth));
        p.restore();
        y += chipH + 22;
    }
    // 3. Grid, rows of three, scrolling up and down.
    {
        gridRect_ = QRectF(left, y, kWidth, kGridH);
        const int rows = int((shown.size() + 2) / 3);
        const double contentH = 4 + rows * kTileH + qMax(0, rows - 1) * kGap + 4;
        gridMax_ = qMax(0.0, contentH - kGridH);
        gridScroll_ = qMin(gridScroll_, gridMax_);
        p.save();
        p.setClipRect(gridRect_);
        const QFont nameFont = WFFont::rounded(15.5, WFFont::Bold);
        const QFont howFont = WFFont::rounded(12);
        for (int i = 0; i < shown.size(); ++i) {
            const Activity &a = shown[i];
            const int row = i / 3, col = i % 3;
            const QRectF r(left + col * (kTileW + kGap), y + 4 + row * (kTileH + kGap) - gridScroll_, kTileW, kTileH);
            if (!r.intersects(gridRect_)) continue;
            const QColor tint = tintOf(a.category);
            QPainterPath tile;
            tile.addRoundedRect(r, 16, 16);
            p.fillPath(tile, WFTheme::surface);
            p.setPen(QPen(QBrush(WFTheme::borderGradient(r)), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
            // The glyph and the text column are top-aligned with each other and centred
            // together in the tile's height.
            const double tx = r.left() + 14 + 46 + 13;
            const double tw = r.right() - 14 - tx;
            const WFText::Block nm = WFText::measure(a.name, nameFont, tw, 1);
            const WFText::Block hm = WFText::measure(a.how, howFont, tw, 2);
            const double contentH = qMax(46.0, nm.height + 4 + hm.height);
            const double top = r.center().y() - contentH / 2;
            const QRectF glyph(r.left() + 14, top, 46, 46);
            QPainterPath gp;
            gp.addRoundedRect(glyph, 12, 12);
            p.fillPath(gp, WFTheme::alpha(tint, 0.16));
            p.setPen(QPen(WFTheme::alpha(tint, 0.35), 1));
            p.drawRoundedRect(glyph.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
            WFActivityGlyphText::paint(p, glyph.center(), a.emoji, 25);
            WFText::draw(p, QPointF(tx, top), tw, a.name, nameFont, WFTheme::ink, Qt::AlignLeft, 1);
            WFText::draw(p, QPointF(tx, top + nm.height + 4), tw, a.how, howFont, WFTheme::inkMuted, Qt::AlignLeft, 2);
            const QRectF hit = r.intersected(gridRect_);
            regions_.add(QStringLiteral("tile:") + a.id, hit, [this, a] { pick(a); });
        }
        p.restore();
    }
}
