#include "screens/spin_view.h"

#include "ports/app_actions.h"
#include "engine/starter.h"
#include "model/brain.h"
#include "screens/demo_hooks.h"
#include "kit/big_button.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/pretty.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cmath>
#include <cstring>

const QColor SpinView::gold = QColor::fromRgbF(1.0f, 0.8f, 0.3f);
const QColor SpinView::violet = QColor::fromRgbF(0.74f, 0.56f, 1.0f);

namespace {
const QString kCaption = QStringLiteral("Hands off the keyboard. The agents have it.");
const QDateTime kReference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}  // namespace

struct SpinView::Frame {
    double W = 0, H = 0, k = 0;
    bool landed = false;
    double r = 0;
    double speed = 0;
    QColor colour;
    QDateTime now;
    double t = 0;
};

struct SpinView::Card {
    QString key;
    QString emoji;
    QColor colour, catColour;
    QString banner;
    QFont bannerFont, nameFont, howFont, chipFont, pickFont;
    WFText::Block bannerBlock, nameBlock, howBlock, chipBlock, pickBlock;
    QString name, how, chip;
    struct Button {
        BigButtonStyle style;
        QSizeF size;
        QString region;
        QString note;
        std::function<void()> action;
    };
    QList<Button> buttons;
    double rowW = 0, rowH = 0, totalH = 0;
    int howLines = 0;  // the how text's line limit (0: as many as it needs); below 0: not shown
    double top = 0;
};

SpinView::SpinView(const Brain &b, AppActions &app, const Clock &clock, std::function<void()> pickMyself,
                   QWidget *parent)
    : QWidget(parent), b_(b), app_(app), clock_(clock), pickMyself_(std::move(pickMyself)) {
    setAttribute(Qt::WA_TranslucentBackground);
    fg_ = WFTheme::ink;
    tiles_.setMaxCost(48 * 1024 * 1024);
    blurring_.setMaxThreadCount(1);
    frames_.setTimerType(Qt::PreciseTimer);
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] {
        update();
        updateTimer();
    });
    // What a frame shows: the phase (spinning, the celebration, landed), the strip, and the
    // landed card (the activity, its tier, the day's count of its category, the choices).
    for (auto signal : {&Brain::spinningChanged, &Brain::celebratingChanged, &Brain::landedAtChanged,
                        &Brain::reelChanged, &Brain::reelPosChanged, &Brain::actChanged, &Brain::anchoredChanged,
                        &Brain::rerollsChanged, &Brain::snoozedChanged, &Brain::historyChanged})
        connect(&b_, signal, this, [this] { shownChanged(); });
    // The category colours and aims come from the catalog.
    connect(&b_, &Brain::catalogChanged, this, [this] {
        tints_.clear();
        shownChanged();
    });
    shownChanged();
}

SpinView::~SpinView() {
    blurring_.clear();
    blurring_.waitForDone();
}

void SpinView::shownChanged() {
    card_.reset();
    update();
    updateTimer();
}

bool SpinView::animating() const { return b_.spinning() || b_.celebrating() || !b_.act(); }

void SpinView::updateTimer() {
    const bool run = animating() && isVisible();
    if (run && !frames_.isActive()) frames_.start();
    if (!run && frames_.isActive()) frames_.stop();
}

void SpinView::resizeEvent(QResizeEvent *) { card_.reset(); }

QColor SpinView::tintOf(const QString &category) const {
    auto it = tints_.constFind(category);
    if (it != tints_.constEnd()) return *it;
    const Rgb c = b_.tint(category);
    const QColor q = QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
    tints_.insert(category, q);
    return q;
}

SpinView::Tier SpinView::tier(const Activity &a) const {
    if (b_.anchored()) return Tier::anchor;
    if (a.id == Engine::freeChoice().id || Engine::isRoom(a) || a.weight > 1.5) return Tier::usual;
    return Tier::rare;
}

QColor SpinView::colour(const Activity &a) const {
    switch (tier(a)) {
        case Tier::anchor:
            return gold;
        case Tier::rare:
            return violet;
        case Tier::usual:
            break;
    }
    return tintOf(a.category);
}

QString SpinView::standing(const Activity &a) const {
    const Brain::Progress pr = b_.progress(a.category);
    const QString label = pretty(a.category).toUpper();
    if (pr.aim < 1) return label;
    const qint64 n = pr.done + 1;
    if (pr.aim >= n) return label + QStringLiteral(" \u00b7 this makes %1 of %2 today").arg(n).arg(pr.aim);
    return label + QStringLiteral(" \u00b7 %1 today").arg(n);
}

double SpinView::easeOutBack(double x) {
    const double y = x - 1;
    return 1 + 2.70158 * y * y * y + 1.70158 * y * y;
}

double SpinView::noise(int i, double x) {
    const double v = std::sin(x + 12.9898 * i) * 43758.5453;
    return v - std::floor(v);
}

double SpinView::referenceSeconds(const QDateTime &t) { return kReference.msecsTo(t) / 1000.0; }

void SpinView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    render(p, size(), clock_.now());
}

void SpinView::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void SpinView::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

SpinView::Frame SpinView::frameAt(QSizeF area, const QDateTime &now) const {
    Frame f;
    f.W = area.width();
    f.H = area.height();
    f.k = qMin(f.H / 1000.0, 1.0);
    f.now = now;
    f.t = referenceSeconds(now);
    const bool spinning = b_.spinning();
    const auto &act = b_.act();
    f.landed = !spinning && act.has_value();
    if (f.landed && b_.celebrating()) {
        const auto &at = b_.landedAt();
        f.r = at ? qMax(0.0, at->msecsTo(now) / 1000.0) : 1e9;
    } else if (f.landed) {
        f.r = 99;
    }
    f.speed = spinning ? b_.reelSpeed(now) : 0;
    f.colour = act ? colour(*act) : QColor(Qt::white);
    return f;
}

void SpinView::render(QPainter &p, QSizeF area, const QDateTime &now) {
    const Frame f = frameAt(area, now);
    const bool spinning = b_.spinning();
    const auto &act = b_.act();
    if (spinning) ++spinFrames();

    regions_.clear();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    rays(p, f);
    if (spinning || (f.landed && f.r < 0.5)) reel(p, f);
    if (spinning) selector(p, f);
    if (!spinning && !act) box(p, f);
    if (f.landed && f.r < 1.6) burst(p, f);
    if (f.landed && f.r < 0.3) p.fillRect(QRectF(0, 0, f.W, f.H), WFTheme::alpha(f.colour, 0.5 * (1 - f.r / 0.3)));
    if (f.landed) reveal(p, f);
    caption(p, f);
    p.restore();
}

WFRays::Look SpinView::raysLook(const Frame &f) const {
    WFRays::Look look;
    look.area = QSizeF(f.W, f.H);
    look.colour = f.colour;
    look.strength = 0.05;
    if (f.landed)
        look.strength = 0.1 + 0.26 * qMax(1 - f.r / 1.2, 0.0);
    else if (b_.spinning())
        look.strength = 0.03 + 0.09 * (1 - qMin(f.speed / 30.0, 1.0));
    look.angle = std::fmod(f.t, 3600.0) * 0.12;
    look.at = f.t;
    return look;
}

void SpinView::rays(QPainter &p, const Frame &f) {
    const WFRays::Look look = raysLook(f);
    if (!background_) {
        WFRays::paint(p, look);
        return;
    }
    // On screen: the layer painted ahead for about this moment, and the next frame's ahead
    // of it, for a moment a little before the next frame is due (never one in its future).
    if (!raysAhead_.draw(p, look)) WFRays::paint(p, look);
    if (animating())
        raysAhead_.prepare(raysLook(frameAt(QSizeF(f.W, f.H), f.now.addMSecs(qMax(0, frames_.interval() - 4)))),
                           p.device()->devicePixelRatioF());
}

QString SpinView::tileKey(const Activity &a, double k, int qStep) const {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|")
        .arg(a.id, a.name, a.emoji)
        .arg(qRound(k * 1000))
        .arg(qStep)
        .arg(tintOf(a.category).rgba())
        .arg(fg_.rgba());
}

const QImage &SpinView::tileImage(const Activity &a, double k, int qStep, int sStep) {
    // One key per tile and frame; the blur level goes last, so its neighbours' keys are cheap.
    const QString base = tileKey(a, k, qStep);
    return sStep > 0 ? movingTile(base, a, k, qStep, sStep) : stillTile(base, a, k, qStep);
}

namespace {
// A moving tile: the still tile with room for the blur, blurred (radius `sStep` pixels)
// and stretched upright by 1 + sStep / 10. Pure pixel work, safe on any thread.
QImage blurredTile(const QImage &still, int sStep) {
    const int grow = sStep * 2;
    QImage img(still.width() + 2 * grow, still.height() + 2 * grow, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const qsizetype row = qsizetype(still.width()) * 4;
    for (int y = 0; y < still.height(); ++y)
        std::memcpy(img.scanLine(y + grow) + qsizetype(grow) * 4, still.constScanLine(y), size_t(row));
    const double stretch = 1 + 0.5 * sStep / 5.0;
    WFGlow::blurImage(img, sStep, QSize(img.width(), qRound(img.height() * stretch)));
    return img;
}
}  // namespace

const QImage &SpinView::movingTile(const QString &base, const Activity &a, double k, int qStep, int sStep) {
    const QString key = base + QString::number(sStep);
    if (QImage *hit = tiles_.object(key)) return *hit;
    const QImage &still = stillTile(base, a, k, qStep);
    if (!background_) {
        auto *img = new QImage(blurredTile(still, sStep));
        tiles_.insert(key, img, int(img->sizeInBytes()));
        return *tiles_.object(key);
    }
    if (!pending_.contains(key)) {
        pending_.insert(key);
        blurring_.start([this, key, still, sStep] {
            const QImage img = blurredTile(still, sStep);
            QMetaObject::invokeMethod(
                this,
                [this, key, img] {
                    pending_.remove(key);
                    tiles_.insert(key, new QImage(img), int(img.sizeInBytes()));
                },
                Qt::QueuedConnection);
        });
    }
    // Until it is ready: the nearest blur level of this highlight that is ready, else the still tile.
    for (int d = 1; d <= 5; ++d)
        for (const int s : {sStep - d, sStep + d})
            if (s >= 1 && s <= 5)
                if (QImage *near = tiles_.object(base + QString::number(s))) return *near;
    return still;
}

const QImage &SpinView::stillTile(const QString &base, const Activity &a, double k, int qStep) {
    const QString key = base + QLatin1Char('0');
    if (QImage *hit = tiles_.object(key)) return *hit;
    const QColor g = tintOf(a.category);
    const int pad = 3;
    QImage *img = nullptr;
    const double q = qStep / 8.0;
    const double tw = k * (780 + 80 * q), th = 92 * k;
    img = new QImage(qCeil(tw) + 2 * pad, qCeil(th) + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    img->fill(Qt::transparent);
    {
        QPainter tp(img);
        tp.setRenderHint(QPainter::Antialiasing);
        const QRectF box(pad, pad, tw, th);
        QPainterPath shape;
        shape.addRoundedRect(box, 24 * k, 24 * k);
        tp.fillPath(shape, WFTheme::alpha(g, 0.1 + 0.14 * q));
        tp.strokePath(shape, QPen(WFTheme::alpha(g, 0.25 + 0.5 * q), 2));
        double x = box.left() + 30 * k;
        const double cy = box.center().y();
        const QFont ef = WFFont::emojiText(a.emoji, k * (46 + 14 * q));
        const WFText::Block eb = WFText::measure(a.emoji, ef);
        WFText::draw(tp, QPointF(x, cy - eb.height / 2), 0, a.emoji, ef, fg_);
        x += eb.width + 20 * k;
        const double dot = 14 * k;
        const double nameRoom = qMax(0.0, box.right() - 30 * k - dot - 40 * k - x);
        QFont nf = WFFont::rounded(k * (38 + 16 * q), q > 0.5 ? WFFont::Black : WFFont::Bold);
        nf = WFText::shrinkToFit(a.name, nf, nameRoom, 1, 0.5);
        const WFText::Block nb = WFText::measure(a.name, nf, nameRoom, 1);
        WFText::draw(tp, QPointF(x, cy - nb.height / 2), nameRoom, a.name, nf, fg_, Qt::AlignLeft, 1);
        tp.setPen(Qt::NoPen);
        tp.setBrush(g);
        tp.drawEllipse(QPointF(box.right() - 30 * k - dot / 2, cy), dot / 2, dot / 2);
    }
    tiles_.insert(key, img, int(img->sizeInBytes()));
    return *tiles_.object(key);
}

void SpinView::reel(QPainter &p, const Frame &f) {
    const QList<Activity> &list = b_.reel();
    if (list.isEmpty() || f.k <= 0) return;
    const double pos = b_.spinning() ? b_.shownReel(f.now) : b_.reelPos();
    const qint64 base = qint64(std::floor(pos));
    const qint64 m = qint64(std::floor(f.H / (108 * f.k) * 0.5)) + 2;
    const qint64 c = qMax<qint64>(list.size(), 1);
    const double s = qMin(f.speed / 26.0, 1.0);
    const double e = f.landed ? std::pow(qMin(2 * f.r, 1.0), 2) : 0;
    const int sStep = qRound(5 * s);  // speed in sixths: blur radius and stretch of the tiles
    // The faster the strip, the fewer highlight steps a blurred tile takes: each one is
    // an image of its own, and at speed a tile crosses the centre in a frame or two.
    const int qGrid = sStep == 0 ? 1 : sStep <= 2 ? 2 : 4;
    const double fadeTop0 = 0.04 * f.H, fadeTop1 = 0.24 * f.H, fadeBot0 = 0.76 * f.H, fadeBot1 = 0.96 * f.H;
    // The strip fades out towards the top and bottom edges.
    auto mask = [&](double y) {
        if (y <= fadeTop0 || y >= fadeBot1) return 0.0;
        if (y < fadeTop1) return (y - fadeTop0) / (fadeTop1 - fadeTop0);
        if (y > fadeBot0) return (fadeBot1 - y) / (fadeBot1 - fadeBot0);
        return 1.0;
    };
    for (qint64 n = base - m; n <= base + m; ++n) {
        const Activity &a = list[int(((n % c) + c) % c)];
        const double d = std::abs(double(n) - pos);
        if (f.landed && d < 0.5) continue;
        const double q = qMax(1 - d, 0.0);
        const QImage &img = tileImage(a, f.k, qRound(q * 8 / qGrid) * qGrid, sStep);
        const double opacity = (1 - e) * qMax(1 - 0.13 * d, 0.12);
        if (opacity <= 0) continue;
        const double cy = f.H / 2 + (1 + 9 * e) * 108 * f.k * (double(n) - pos);
        const double top = cy - img.height() / 2.0, bottom = top + img.height();
        if (bottom <= fadeTop0 || top >= fadeBot1) continue;
        const double x = f.W / 2 - img.width() / 2.0;
        if (top >= fadeTop1 && bottom <= fadeBot0) {
            p.setOpacity(opacity);
            p.drawImage(QPointF(x, top), img);
            continue;
        }
        // A tile in a fading band is drawn in thin slices, each at the mask's opacity.
        const int slice = 6;
        for (int y0 = 0; y0 < img.height(); y0 += slice) {
            const int h = qMin(slice, img.height() - y0);
            const double o = opacity * mask(top + y0 + h / 2.0);
            if (o <= 0.002) continue;
            p.setOpacity(o);
            p.drawImage(QPointF(x, top + y0), img, QRect(0, y0, img.width(), h));
        }
    }
    p.setOpacity(1);
}

void SpinView::selector(QPainter &p, const Frame &f) {
    const double k = f.k;
    const double v = 1 - qMin(f.speed / 12.0, 1.0);
    const QRectF frame(f.W / 2 - 450 * k, f.H / 2 - 54 * k, 900 * k, 108 * k);
    QPainterPath outline;
    outline.addRoundedRect(frame, 28 * k, 28 * k);
    if (v > 0) {
        QPainterPathStroker st;
        st.setWidth(4);
        p.setOpacity(0.5 * v);
        WFGlow::paint(p, QStringLiteral("selector"), st.createStroke(outline), Qt::white, 18);
        p.setOpacity(1);
    }
    p.strokePath(outline, QPen(WFTheme::white(0.35 + 0.5 * v), 3 + 2 * v));
    const double rowW = k * (1010 - 20 * v);
    const QFont pf = WFFont::system(34 * k);
    const WFText::Block left = WFText::measure(QStringLiteral("\u25b6"), pf);
    const WFText::Block right = WFText::measure(QStringLiteral("\u25c0"), pf);
    WFText::draw(p, QPointF(f.W / 2 - rowW / 2, f.H / 2 - left.height / 2), 0, QStringLiteral("\u25b6"), pf, warm());
    WFText::draw(p, QPointF(f.W / 2 + rowW / 2 - right.width, f.H / 2 - right.height / 2), 0, QStringLiteral("\u25c0"),
                 pf, warm());
}

void SpinView::box(QPainter &p, const Frame &f) {
    const double size = 178 * f.k;
    p.save();
    p.translate(f.W / 2, f.H / 2);
    p.rotate(8 * std::sin(28 * f.t));
    const double sc = 1 + 0.05 * std::sin(16 * f.t);
    p.scale(sc, sc);
    WFGlow::paint(p, QStringLiteral("emblem"), WFWheelEmblem::silhouette(QPointF(0, 0), size),
                  WFTheme::alpha(WFTheme::mint, 0.35), 28 * f.k);
    WFWheelEmblem::paint(p, QPointF(0, 0), size);
    p.restore();
}

void SpinView::burst(QPainter &p, const Frame &f) {
    const double u = 1 - std::pow(1 - qMin(f.r / 1.1, 1.0), 3);
    const double alpha = qMax(1 - f.r / 1.5, 0.0);
    if (alpha <= 0) return;
    const QColor colours[6] = {f.colour, Qt::white, f.colour, warm(), accent(), QColor::fromRgbF(1.0f, 0.84f, 0.04f)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 56; ++i) {
        const double th = 2 * M_PI * noise(i, 1.3);
        const double rho = f.H * (0.22 + 0.5 * noise(i, 7.7));
        const double x = f.W / 2 + u * rho * std::cos(th) * 1.5;
        const double y = f.H / 2 - 80 + u * rho * std::sin(th) + 260 * f.r * f.r;
        const double turn = th + f.r * (4 + 8 * noise(i, 5.5));
        const double z = 6 + 9 * noise(i, 3.1);
        p.save();
        p.translate(x, y);
        p.rotate(qRadiansToDegrees(turn));
        p.setBrush(WFTheme::alpha(colours[i % 6], alpha));
        if (i % 3 == 0)
            p.drawEllipse(QPointF(0, 0), z / 2, z / 2);
        else
            p.drawRoundedRect(QRectF(-z / 2, -z / 4, z, z / 2), 2, 2);
        p.restore();
    }
}

const SpinView::Card &SpinView::card(double k, QSizeF area) {
    const Activity &a = *b_.act();
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(a.id)
                            .arg(qRound(k * 1000))
                            .arg(qRound(area.width()))
                            .arg(qRound(area.height()))
                            .arg(b_.rerolls())
                            .arg(b_.snoozed())
                            .arg(b_.anchored());
    if (card_ && card_->key == key) return *card_;
    auto c = std::make_unique<Card>();
    c->key = key;
    c->emoji = a.emoji;
    c->colour = colour(a);
    c->catColour = tintOf(a.category);
    switch (tier(a)) {
        case Tier::anchor:
            c->banner = QStringLiteral("📌 DAILY ANCHOR · RIGHT ON TIME");
            break;
        case Tier::rare:
            c->banner = QStringLiteral("✨ RARE ONE · IT DOESN'T COME UP OFTEN");
            break;
        case Tier::usual:
            break;
    }
    double total = 216 * k;
    int items = 1;
    if (!c->banner.isEmpty()) {
        c->bannerFont = WFFont::tracked(WFFont::rounded(15 * k, WFFont::Heavy), 2);
        c->bannerBlock = WFText::measure(c->banner, c->bannerFont);
        total += c->bannerBlock.height;
        ++items;
    }
    c->name = a.name;
    c->nameFont = WFText::shrinkToFit(a.name, WFFont::rounded(66 * k, WFFont::Black), 1100 * k, 2, 0.6);
    c->nameBlock = WFText::measure(a.name, c->nameFont, 1100 * k, 2);
    total += c->nameBlock.height;
    ++items;
    c->how = a.how;
    c->howFont = WFFont::rounded(26 * k);
    c->howBlock = WFText::measure(a.how, c->howFont, 860 * k);
    c->chip = standing(a);
    c->chipFont = WFFont::tracked(WFFont::rounded(16 * k, WFFont::Heavy), 1.5);
    c->chipBlock = WFText::measure(c->chip, c->chipFont);
    total += c->chipBlock.height + 16 * k;
    ++items;
    // Choices.
    auto add = [&](const QString &title, const QString &icon, bool prominent, const QString &region,
                   const QString &note, std::function<void()> action) {
        Card::Button btn;
        btn.style.title = title;
        btn.style.icon = icon;
        btn.style.prominent = prominent;
        btn.size = BigButton::capsuleSize(btn.style);
        btn.region = region;
        btn.note = note;
        btn.action = std::move(action);
        c->buttons << btn;
    };
    add(QStringLiteral("Start Break"), QStringLiteral("arrow.right"), true, QStringLiteral("start"), {},
        [this] { app_.goBreak(); });
    if (b_.rerolls() >= 1)
        add(QStringLiteral("Reroll (%1)").arg(b_.rerolls()), QStringLiteral("arrow.clockwise"), false,
            QStringLiteral("reroll"), QStringLiteral("reroll"), [this] { app_.spin(true); });
    if (a.category == QLatin1String("home") || Engine::isRoom(a) || a.id == QLatin1String("outdoor-chore"))
        add(QStringLiteral("Already Spotless"), QStringLiteral("sparkles"), false, QStringLiteral("alreadyDone"), {},
            [this] { app_.alreadyDone(); });
    if (!b_.snoozed())
        add(QStringLiteral("1 More Min"), QStringLiteral("clock"), false, QStringLiteral("snooze"),
            QStringLiteral("snooze"), [this] { app_.snooze(); });
    for (const auto &btn : c->buttons) {
        c->rowW += btn.size.width();
        c->rowH = qMax(c->rowH, btn.size.height());
    }
    c->rowW += 14 * (c->buttons.size() - 1);
    c->pickFont = WFFont::rounded(15.5, WFFont::Semibold);
    c->pickBlock = WFText::measure(QStringLiteral("Pick an activity myself \u2192"), c->pickFont);
    total += 10 * k + c->rowH + 14 * k + c->pickBlock.height;
    ++items;
    // The card stays between the caption and the bottom edge, so that its choices are
    // always whole on screen: when it is too tall, the how text gives up lines (down to
    // one, elided, and then its place).
    const double captionH = QFontMetricsF(WFFont::rounded(30 * k, WFFont::Heavy)).height();
    const double top = 54 * k + captionH + 18 * k, bottom = area.height() - 24 * k;
    const double room = bottom - top, rest = total + 18 * k * (items - 1);
    const double howLineH = QFontMetricsF(c->howFont).height();
    if (rest + 18 * k + c->howBlock.height > room) {
        const int fit = int(std::floor((room - rest - 18 * k) / howLineH));
        c->howLines = fit >= 1 ? fit : -1;
        if (fit >= 1) c->howBlock = WFText::measure(a.how, c->howFont, 860 * k, fit);
    }
    c->totalH = rest + (c->howLines >= 0 ? 18 * k + c->howBlock.height : 0);
    c->top = qMin(qMax(area.height() / 2 - c->totalH / 2, top), bottom - c->totalH);
    card_ = std::move(c);
    return *card_;
}

void SpinView::reveal(QPainter &p, const Frame &f) {
    const double k = f.k;
    const Card &c = card(k, QSizeF(f.W, f.H));
    const double pop = 0.5 + 0.5 * easeOutBack(qMin(f.r / 0.45, 1.0));
    const double fade = qBound(0.0, (f.r - 0.55) / 0.35, 1.0);
    const double cardOpacity = qMin(f.r / 0.12, 1.0);
    if (cardOpacity <= 0) return;
    const double cx = f.W / 2;
    double y = c.top;
    p.save();
    p.setOpacity(cardOpacity);
    // Emoji badge.
    {
        const double side = 216 * k;
        p.save();
        p.translate(cx, y + side / 2);
        p.scale(pop, pop);
        const QRectF face(-side / 2, -side / 2, side, side);
        QPainterPath shape;
        shape.addRoundedRect(face, 52 * k, 52 * k);
        const QFont emojiFont = WFFont::emojiText(c.emoji, 132 * k);
        const QColor fg = fg_;
        auto badge = [&shape, &c, emojiFont, fg](QPainter &bp) {
            bp.fillPath(shape, WFTheme::alpha(c.colour, 0.18));
            bp.strokePath(shape, QPen(c.colour, 4));
            WFText::drawCentered(bp, QPointF(0, 0), c.emoji, emojiFont, fg);
        };
        // The glow follows what the badge draws: its faint fill, its outline and the emoji.
        const QRectF drawn = face.adjusted(-2, -2, 2, 2);
        WFGlow::paintDrawn(p, QStringLiteral("badge|%1|%2").arg(c.emoji).arg(fg.rgba()), drawn, badge,
                           WFTheme::alpha(c.colour, 0.8), 46 * k);
        badge(p);
        p.restore();
        y += side + 18 * k;
    }
    if (!c.banner.isEmpty()) {
        WFText::draw(p, QPointF(cx - c.bannerBlock.width / 2, y), 0, c.banner, c.bannerFont, c.colour);
        y += c.bannerBlock.height + 18 * k;
    }
    {
        const double s = qMin(pop, 1.0) * 0.2 + 0.8;
        const double w = 1100 * k;
        p.save();
        p.translate(cx, y + c.nameBlock.height / 2);
        p.scale(s, s);
        WFText::draw(p, QPointF(-w / 2, -c.nameBlock.height / 2), w, c.name, c.nameFont, fg_, Qt::AlignHCenter, 2);
        p.restore();
        y += c.nameBlock.height + 18 * k;
    }
    if (c.howLines >= 0) {
        WFText::draw(p, QPointF(cx - 430 * k, y), 860 * k, c.how, c.howFont, WFTheme::white(0.85), Qt::AlignHCenter,
                     c.howLines);
        y += c.howBlock.height + 18 * k;
    }
    {
        const QRectF chip(cx - c.chipBlock.width / 2 - 16 * k, y, c.chipBlock.width + 32 * k,
                          c.chipBlock.height + 16 * k);
        QPainterPath cap;
        cap.addRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        p.fillPath(cap, WFTheme::alpha(c.catColour, 0.14));
        WFText::draw(p, QPointF(chip.left() + 16 * k, chip.top() + 8 * k), 0, c.chip, c.chipFont, c.catColour);
        y += chip.height() + 18 * k;
    }
    y += 10 * k;
    p.setOpacity(cardOpacity * fade);
    const bool live = fade > 0.9;
    const QPoint toWindow = window() && window() != this ? mapTo(window(), QPoint(0, 0)) : QPoint(0, 0);
    double x = cx - c.rowW / 2;
    for (const auto &btn : c.buttons) {
        const QRectF r(x, y + (c.rowH - btn.size.height()) / 2, btn.size.width(), btn.size.height());
        if (fade > 0) BigButton::paint(p, r, btn.style);
        if (live) regions_.add(btn.region, r, btn.action);
        if (!btn.note.isEmpty()) demoFrames().insert(btn.note, r.translated(toWindow));
        x += btn.size.width() + 14;
    }
    y += c.rowH + 14 * k;
    const QString pick = QStringLiteral("Pick an activity myself \u2192");
    const QRectF pr(cx - c.pickBlock.width / 2, y, c.pickBlock.width, c.pickBlock.height);
    if (fade > 0) WFText::draw(p, pr.topLeft(), 0, pick, c.pickFont, WFTheme::mint);
    if (live)
        regions_.add(QStringLiteral("pickMyself"), pr, [this] {
            if (pickMyself_) pickMyself_();
        });
    p.restore();
}

void SpinView::caption(QPainter &p, const Frame &f) {
    const QFont cf = WFFont::rounded(30 * f.k, WFFont::Heavy);
    WFText::draw(p, QPointF(0, 54 * f.k), f.W, kCaption, cf, WFTheme::white(f.landed ? 0.55 : 0.9), Qt::AlignHCenter,
                 1);
}
