#include "screens/spin_view.h"

#include "ports/app_actions.h"
#include "engine/starter.h"
#include "model/brain.h"
#include "screens/demo_hooks.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/pretty.h"
#include "kit/rays.h"
#include "kit/row_workers.h"
#include "kit/text.h"
#include "kit/theme.h"
#include "kit/wash.h"
#include "screens/wheel_tiles.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QtMath>
#include <cmath>
#include <vector>

const QColor SpinView::gold = QColor::fromRgbF(1.0f, 0.8f, 0.3f);
const QColor SpinView::violet = QColor::fromRgbF(0.74f, 0.56f, 1.0f);

namespace {
const QString kCaption = QStringLiteral("Hands off the keyboard. The agents have it.");
const QString kPick = QStringLiteral("Pick an activity myself \u2192");
const QDateTime kReference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
// The tile pictures a spin keeps: the softened ones of every tile it shows while it moves
// (a tenth of a megabyte each at full size), and the still ones of the slots near rest
// (the pictures it has not shown for longest go first). A spin of 14 to 16 tiles at full
// size makes 91 to 96 pictures (about 15 MB in all); within 8 MB it makes none twice.
constexpr int kTileBudget = 8 * 1024 * 1024;

// The choices fade in from 0.55 s after the landing and take clicks from 0.865 s.
double choicesFade(double r) { return qBound(0.0, (r - 0.55) / 0.35, 1.0); }
}  // namespace

struct SpinView::Frame {
    double W = 0, H = 0, k = 0;
    bool spinning = false;
    bool landed = false;
    double r = 0;
    double speed = 0;
    QColor colour;
    QDateTime now;
    double t = 0;
};

SpinView::SpinView(const Brain &b, AppActions &app, const Clock &clock, std::function<void()> pickMyself,
                   QWidget *parent)
    : QWidget(parent),
      b_(b),
      app_(app),
      clock_(clock),
      pickMyself_(std::move(pickMyself)),
      buttons_(
          this,
          [this](const PaintedButton &btn) {
              if (choicesLive()) choose(Choice(btn.action));
          },
          &clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    fg_ = WFTheme::ink;
    tiles_.setMaxCost(kTileBudget);
    frames_.setTimerType(Qt::PreciseTimer);
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] { frameTick(); });
    // What a frame shows: the phase (spinning, the celebration, landed), the strip, and the
    // landed card (the activity, its tier, the day's count of its category, the choices).
    for (auto signal : {&Brain::spinningChanged, &Brain::celebratingChanged, &Brain::landedAtChanged,
                        &Brain::reelChanged, &Brain::reelPosChanged, &Brain::actChanged, &Brain::anchoredChanged,
                        &Brain::rerollsChanged, &Brain::snoozedChanged, &Brain::historyChanged})
        connect(&b_, signal, this, [this] { shownChanged(); });
    // The category colours and aims come from the catalog.
    // Once the celebration is over the strip is gone for good: its images go with it.
    connect(&b_, &Brain::celebratingChanged, this, [this] {
        if (!b_.celebrating() && b_.act() && !b_.spinning()) dropTiles();
    });
    connect(&b_, &Brain::spinningChanged, this, [this] {
        if (b_.spinning()) prepareTiles();
    });
    connect(&b_, &Brain::celebratingChanged, this, [this] {
        if (!b_.celebrating()) return;
        prepareTiles();
        prepareBadge();
    });
    connect(&b_, &Brain::catalogChanged, this, [this] {
        tints_.clear();
        shownChanged();
    });
    shownChanged();
}

SpinView::~SpinView() = default;

void SpinView::setBackdrop(const WFBackdrop &backdrop) {
    backdrop_ = backdrop;
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

void SpinView::shownChanged() {
    relayout(size());
    update();
    updateTimer();
}

void SpinView::resizeEvent(QResizeEvent *) { relayout(size()); }

void SpinView::hideEvent(QHideEvent *) {
    updateTimer();
    dropTiles();
}

void SpinView::setForeground(const QColor &c) {
    fg_ = c;
    tiles_.clear();
    update();
}

void SpinView::relayout(QSizeF area) {
    Layout l;
    l.area = area;
    l.k = qMin(area.height() / 1000.0, 1.0);
    const double k = l.k, W = area.width(), H = area.height();
    l.captionFont = WFFont::rounded(30 * k, WFFont::Heavy);
    l.caption = WFText::prepare(kCaption, l.captionFont, W, 1);
    l.selector = QRectF(W / 2 - 450 * k, H / 2 - 54 * k, 900 * k, 108 * k);
    l.arrowFont = WFFont::system(34 * k);
    if (b_.act() && !b_.spinning()) l.card = layoutCard(cardFacts(), area);
    layout_ = std::move(l);
    QList<PaintedButton> buttons;
    if (layout_.card)
        for (const Hit &h : layout_.card->hits)
            buttons << PaintedButton{.name = h.name,
                                     .rect = h.rect,
                                     .action = int(h.choice),
                                     .accessibleName = h.accessibleName,
                                     .radius = h.choice == Choice::pickMyself ? 4.0 : -1.0};
    buttons_.set(buttons);
    // The demo finds the card's buttons by name, in the window's coordinates.
    const QPoint toWindow = window() && window() != this ? mapTo(window(), QPoint(0, 0)) : QPoint(0, 0);
    for (const QString &note : {QStringLiteral("reroll"), QStringLiteral("snooze")}) {
        std::optional<QRectF> at;
        if (layout_.card)
            for (const CardButton &btn : layout_.card->buttons)
                if (btn.note == note) at = btn.rect.translated(toWindow);
        if (at)
            demoFrames().insert(note, *at);
        else if (layout_.card)
            demoFrames().remove(note);
    }
}

bool SpinView::animating() const { return b_.spinning() || b_.celebrating() || !b_.act(); }

void SpinView::updateTimer() {
    if (animating()) {
        restedAt_.reset();
    } else if (!restedAt_) {
        restedAt_ = clock_.now();
        update();  // the whole, at the angle it rests at
    }
    const bool run = animating() && isVisible();
    if (run && !frames_.isActive()) frames_.start();
    if (!run && frames_.isActive()) frames_.stop();
}

void SpinView::frameTick() {
    update();
    updateTimer();
    // The strip has faded out half a second after the landing.
    const Frame f = frameAt(layout_.area, clock_.now());
    if (f.landed && f.r >= 0.5) dropTiles();
}

void SpinView::dropTiles() {
    tiles_.clear();
    selector_ = Still();
}

QColor SpinView::tintOf(const QString &category) const {
    auto it = tints_.constFind(category);
    if (it != tints_.constEnd()) return *it;
    const QColor q = fromModel(b_.tint(category));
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

SpinView::CardFacts SpinView::cardFacts() const {
    CardFacts c;
    c.act = *b_.act();
    c.tier = tier(c.act);
    c.colour = colour(c.act);
    c.catColour = tintOf(c.act.category);
    c.standing = standing(c.act);
    c.rerolls = b_.rerolls();
    c.snoozed = b_.snoozed();
    return c;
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

namespace {
// The card's pieces and their heights, before they are placed.
struct CardPieces {
    double k = 0;
    WFText::Block banner, name, how, chip, pick;
    double rowW = 0, rowH = 0;
    double rest = 0;  // every piece but the how text, with the spacing between them
};

QList<SpinView::CardButton> cardButtons(const SpinView::CardFacts &f) {
    using Choice = SpinView::Choice;
    QList<SpinView::CardButton> out;
    auto add = [&out](Choice c, const QString &title, const QString &icon, bool prominent, const QString &note) {
        SpinView::CardButton btn{c, {}, {}, note};
        btn.style.title = title;
        btn.style.icon = icon;
        btn.style.prominent = prominent;
        btn.rect.setSize(BigButton::capsuleSize(btn.style));
        out << btn;
    };
    add(Choice::start, QStringLiteral("Start Break"), QStringLiteral("arrow.right"), true, {});
    if (f.rerolls >= 1)
        add(Choice::reroll, QStringLiteral("Reroll (%1)").arg(f.rerolls), QStringLiteral("arrow.clockwise"), false,
            QStringLiteral("reroll"));
    const Activity &a = f.act;
    if (a.category == QLatin1String("home") || Engine::isRoom(a) || a.id == QLatin1String("outdoor-chore"))
        add(Choice::alreadyDone, QStringLiteral("Already Spotless"), QStringLiteral("sparkles"), false, {});
    if (!f.snoozed)
        add(Choice::snooze, QStringLiteral("1 More Min"), QStringLiteral("clock"), false, QStringLiteral("snooze"));
    return out;
}

QString hitName(SpinView::Choice c) {
    switch (c) {
        case SpinView::Choice::start:
            return QStringLiteral("start");
        case SpinView::Choice::reroll:
            return QStringLiteral("reroll");
        case SpinView::Choice::alreadyDone:
            return QStringLiteral("alreadyDone");
        case SpinView::Choice::snooze:
            return QStringLiteral("snooze");
        case SpinView::Choice::pickMyself:
            break;
    }
    return QStringLiteral("pickMyself");
}

// Measures the card's texts and sums the heights of everything but the how text.
CardPieces measureCard(SpinView::CardLayout &c, const SpinView::CardFacts &f, double k) {
    CardPieces m;
    m.k = k;
    double total = 216 * k;
    int items = 1;
    if (!c.banner.isEmpty()) {
        c.bannerFont = WFFont::tracked(WFFont::rounded(15 * k, WFFont::Heavy), 2);
        m.banner = WFText::measure(c.banner, c.bannerFont);
        total += m.banner.height;
        ++items;
    }
    c.nameFont = WFText::shrinkToFit(c.name, WFFont::rounded(66 * k, WFFont::Black), 1100 * k, 2, 0.6);
    m.name = WFText::measure(c.name, c.nameFont, 1100 * k, 2);
    c.howFont = WFFont::rounded(26 * k);
    m.how = WFText::measure(c.how, c.howFont, 860 * k);
    c.chipFont = WFFont::tracked(WFFont::rounded(16 * k, WFFont::Heavy), 1.5);
    m.chip = WFText::measure(c.chip, c.chipFont);
    total += m.name.height + m.chip.height + 16 * k;
    items += 2;
    c.buttons = cardButtons(f);
    for (const auto &btn : c.buttons) {
        m.rowW += btn.rect.width();
        m.rowH = qMax(m.rowH, btn.rect.height());
    }
    m.rowW += 14 * (c.buttons.size() - 1);
    c.pickFont = WFFont::rounded(15.5, WFFont::Semibold);
    m.pick = WFText::measure(kPick, c.pickFont);
    total += 10 * k + m.rowH + 14 * k + m.pick.height;
    ++items;
    m.rest = total + 18 * k * (items - 1);
    return m;
}

// Places the measured pieces top to bottom from `top`, centred on `cx`.
void placeCard(SpinView::CardLayout &c, const CardPieces &m, double cx, double top) {
    const double k = m.k;
    double y = top;
    c.badge = QRectF(cx - 108 * k, y, 216 * k, 216 * k);
    y += 216 * k + 18 * k;
    if (!c.banner.isEmpty()) {
        c.bannerRect = QRectF(cx - m.banner.width / 2, y, m.banner.width, m.banner.height);
        y += m.banner.height + 18 * k;
    }
    c.nameRect = QRectF(cx - 550 * k, y, 1100 * k, m.name.height);
    y += m.name.height + 18 * k;
    if (c.howLines >= 0) {
        c.howRect = QRectF(cx - 430 * k, y, 860 * k, m.how.height);
        y += m.how.height + 18 * k;
    }
    c.chipRect = QRectF(cx - m.chip.width / 2 - 16 * k, y, m.chip.width + 32 * k, m.chip.height + 16 * k);
    y += c.chipRect.height() + 18 * k + 10 * k;
    double x = cx - m.rowW / 2;
    for (auto &btn : c.buttons) {
        btn.rect.moveTo(x, y + (m.rowH - btn.rect.height()) / 2);
        c.hits << SpinView::Hit{btn.choice, hitName(btn.choice), btn.rect, btn.style.title};
        x += btn.rect.width() + 14;
    }
    y += m.rowH + 14 * k;
    c.pickRect = QRectF(cx - m.pick.width / 2, y, m.pick.width, m.pick.height);
    c.hits << SpinView::Hit{SpinView::Choice::pickMyself, hitName(SpinView::Choice::pickMyself), c.pickRect,
                            QStringLiteral("Pick an activity myself")};
}
}  // namespace

namespace {
// The card's texts laid out once, for every frame to draw as they are.
void prepareCardTexts(SpinView::CardLayout &c) {
    if (!c.banner.isEmpty()) c.bannerText = WFText::prepare(c.banner, c.bannerFont);
    c.nameText = WFText::prepare(c.name, c.nameFont, c.nameRect.width(), 2);
    if (c.howLines >= 0) c.howText = WFText::prepare(c.how, c.howFont, c.howRect.width(), c.howLines);
    c.chipText = WFText::prepare(c.chip, c.chipFont);
    c.pickText = WFText::prepare(kPick, c.pickFont);
}
}  // namespace

SpinView::CardLayout SpinView::layoutCard(const CardFacts &f, QSizeF area) {
    const double k = qMin(area.height() / 1000.0, 1.0);
    CardLayout c;
    c.emoji = f.act.emoji;
    c.colour = f.colour;
    c.catColour = f.catColour;
    c.emojiFont = WFFont::emojiText(c.emoji, 132 * k);
    if (f.tier == Tier::anchor) c.banner = QStringLiteral("📌 DAILY ANCHOR · RIGHT ON TIME");
    if (f.tier == Tier::rare) c.banner = QStringLiteral("✨ RARE ONE · IT DOESN'T COME UP OFTEN");
    c.name = f.act.name;
    c.how = f.act.how;
    c.chip = f.standing;
    CardPieces m = measureCard(c, f, k);
    // The card stays between the caption and the bottom edge, so that its choices are
    // always whole on screen: when it is too tall, the how text gives up lines (down to
    // one, elided, and then its place).
    const double captionH = QFontMetricsF(WFFont::rounded(30 * k, WFFont::Heavy)).height();
    const double top = 54 * k + captionH + 18 * k, bottom = area.height() - 24 * k;
    const double room = bottom - top;
    if (m.rest + 18 * k + m.how.height > room) {
        const int fit = int(std::floor((room - m.rest - 18 * k) / QFontMetricsF(c.howFont).height()));
        c.howLines = fit >= 1 ? fit : -1;
        if (fit >= 1) m.how = WFText::measure(c.how, c.howFont, 860 * k, fit);
    }
    const double totalH = m.rest + (c.howLines >= 0 ? 18 * k + m.how.height : 0);
    placeCard(c, m, area.width() / 2, qMin(qMax(area.height() / 2 - totalH / 2, top), bottom - totalH));
    prepareCardTexts(c);
    return c;
}

bool SpinView::choicesLive() const {
    const Frame f = frameAt(layout_.area, clock_.now());
    return layout_.card && f.landed && choicesFade(f.r) > 0.9;
}

HitRegions SpinView::regions() const {
    HitRegions out;
    if (!choicesLive()) return out;
    for (const Hit &h : layout_.card->hits) out.add(h.name, h.rect, [this, choice = h.choice] { choose(choice); });
    return out;
}

void SpinView::choose(Choice c) const {
    switch (c) {
        case Choice::start:
            app_.goBreak();
            break;
        case Choice::reroll:
            app_.spin(true);
            break;
        case Choice::alreadyDone:
            app_.alreadyDone();
            break;
        case Choice::snooze:
            app_.snooze();
            break;
        case Choice::pickMyself:
            if (pickMyself_) pickMyself_();
            break;
    }
}

SpinView::Frame SpinView::frameAt(QSizeF area, const QDateTime &now) const {
    Frame f;
    f.W = area.width();
    f.H = area.height();
    f.k = qMin(f.H / 1000.0, 1.0);
    f.now = now;
    f.t = referenceSeconds(restedAt_ && !animating() ? *restedAt_ : now);
    f.spinning = b_.spinning();
    const auto &act = b_.act();
    f.landed = !f.spinning && act.has_value();
    if (f.landed && b_.celebrating()) {
        const auto &at = b_.landedAt();
        f.r = at ? qMax(0.0, at->msecsTo(now) / 1000.0) : 1e9;
    } else if (f.landed) {
        f.r = 99;
    }
    f.speed = f.spinning ? b_.reelSpeed(now) : 0;
    f.colour = act ? colour(*act) : QColor(Qt::white);
    return f;
}

void SpinView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p, clock_.now(), kTilesMadePerFrame);
}

void SpinView::render(QPainter &p, QSizeF area, const QDateTime &now, std::optional<int> tilesToMake) {
    if (layout_.area != area) relayout(area);
    paint(p, now, tilesToMake);
}

void SpinView::paint(QPainter &p, const QDateTime &now, std::optional<int> budget) {
    const Frame f = frameAt(layout_.area, now);
    if (f.spinning) ++spinFrames();
    tileBudget_ = budget;
    p.save();
    // Images are drawn on whole pixels, unscaled: plain copies and blends.
    p.setRenderHint(QPainter::Antialiasing);
    // The strip and the selector are images over the rays: drawn with them, band by band.
    QList<WFImageDraw> over;
    if (stripShown(f)) reel(p, f, over);
    if (f.spinning) over << selector(p, f);
    rays(p, f, over);
    if (!f.spinning && !b_.act()) box(p, f);
    if (f.landed && f.r < 1.6) burst(p, f);
    if (f.landed && f.r < 0.3) flash(p, f);
    if (f.landed && layout_.card) reveal(p, *layout_.card, f);
    caption(p, f);
    if (f.landed && choicesFade(f.r) >= 1) buttons_.paintFocus(p);
    p.restore();
}

void SpinView::flash(QPainter &p, const Frame &f) const {
    WFWash::paint(p, QSizeF(f.W, f.H), WFTheme::alpha(f.colour, 0.5 * (1 - f.r / 0.3)));
}

void SpinView::rays(QPainter &p, const Frame &f, const QList<WFImageDraw> &over) {
    WFRays::Look look;
    look.area = QSizeF(f.W, f.H);
    look.colour = f.colour;
    look.strength = 0.05;
    if (f.landed)
        look.strength = 0.1 + 0.26 * qMax(1 - f.r / 1.2, 0.0);
    else if (f.spinning)
        look.strength = 0.03 + 0.09 * (1 - qMin(f.speed / 30.0, 1.0));
    look.angle = std::fmod(f.t, 3600.0) * 0.12;
    rays_.paint(p, look, backdrop_ ? &*backdrop_ : nullptr, over);
}

QString SpinView::tileKey(const Activity &a, double k, int qStep) const {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|")
        .arg(a.id, a.name, a.emoji)
        .arg(qRound(k * 1000))
        .arg(qStep)
        .arg(tintOf(a.category).rgba())
        .arg(fg_.rgba());
}

namespace {
using WFWheelTiles::kMostBlur;
using WFWheelTiles::stillSize;
}  // namespace

// The key of a made picture that stands in for a tile's own (which a frame that has made
// its share leaves to a later one): the other kind at its nearness, else the same kind at
// the nearest nearness.
std::optional<QString> SpinView::standIn(const Activity &a, double k, int qStep, bool moving,
                                         const std::function<bool(const QString &)> &made) const {
    const QString other = tileKey(a, k, qStep) + (moving ? QLatin1Char('0') : QLatin1Char('s'));
    if (made(other)) return other;
    for (int d = 1; d <= 8; ++d)
        for (const int q : {qStep - d, qStep + d})
            if (q >= 0 && q <= 8) {
                const QString near = tileKey(a, k, q) + (moving ? QLatin1Char('s') : QLatin1Char('0'));
                if (made(near)) return near;
            }
    return std::nullopt;
}

SpinView::TileArt SpinView::tileArt(const Activity &a, double k, int qStep, bool moving) {
    const QString key = tileKey(a, k, qStep) + (moving ? QLatin1Char('s') : QLatin1Char('0'));
    if (QImage *hit = tiles_.object(key)) return {hit, moving};
    if (tileBudget_ && *tileBudget_ <= 0)
        if (const auto other = standIn(a, k, qStep, moving, [this](const QString &at) { return tiles_.contains(at); }))
            return {tiles_.object(*other), other->back() == QLatin1Char('s')};
    if (tileBudget_) --*tileBudget_;
    const auto ready = made_.constFind(key);
    const QImage made = ready != made_.cend() ? *ready : picture(TileOrder{key, tileLook(a, k, qStep), moving});
    if (tiles_.insert(key, new QImage(made), int(made.sizeInBytes()))) return {tiles_.object(key), moving};
    uncached_ = made;  // larger than the whole budget: held until the next such tile
    return {&uncached_, moving};
}

WFWheelTiles::Look SpinView::tileLook(const Activity &a, double k, int qStep) const {
    return WFWheelTiles::Look{a, k, qStep, tintOf(a.category), fg_};
}

QImage SpinView::picture(const TileOrder &order) {
    const QImage still = WFWheelTiles::still(order.look);
    return order.moving ? WFWheelTiles::softened(still) : still;
}

QList<SpinView::TileOrder> SpinView::tilesToMake(const Strip &s, double k, std::optional<int> budget) const {
    // As tileArt will go through the slots.
    QList<TileOrder> out;
    QSet<QString> planned;
    auto made = [&](const QString &key) { return tiles_.contains(key) || planned.contains(key); };
    for (const Slot &slot : s.shown) {
        const Activity &a = *slot.act;
        const QString key = tileKey(a, k, slot.qStep) + (s.moving ? QLatin1Char('s') : QLatin1Char('0'));
        if (made(key)) continue;
        if (budget && *budget <= 0 && standIn(a, k, slot.qStep, s.moving, made)) continue;
        if (budget) --*budget;
        planned.insert(key);
        out << TileOrder{key, tileLook(a, k, slot.qStep), s.moving};
    }
    return out;
}

void SpinView::makeTiles(const QList<TileOrder> &orders) {
    // The still pictures here, in order; the softening shared out over the row helpers.
    std::vector<QImage> pictures;
    for (const TileOrder &o : orders) pictures.push_back(WFWheelTiles::still(o.look));
    WFRows::forBands(int(orders.size()), [&](int i, int) {
        if (orders[i].moving) pictures[size_t(i)] = WFWheelTiles::softened(pictures[size_t(i)]);
    });
    for (qsizetype i = 0; i < orders.size(); ++i) made_.insert(orders[i].key, pictures[size_t(i)]);
}

void SpinView::prepareTiles() {
    const Frame f = frameAt(layout_.area, clock_.now());
    if (!stripShown(f)) return;
    const QList<TileOrder> orders = tilesToMake(strip(f), f.k, std::nullopt);
    makeTiles(orders);
    for (const TileOrder &o : orders) {
        const QImage &made = made_[o.key];
        tiles_.insert(o.key, new QImage(made), int(made.sizeInBytes()));
    }
    made_.clear();
}

void SpinView::prepareBadge() const {
    if (!layout_.card) return;
    // Its glow is made once and kept: made here, it is there for the first frame the card
    // shows in. (Its drawing itself falls outside this picture.)
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scratch);
    badge(p, *layout_.card, 1.0);
}

SpinView::Strip SpinView::strip(const Frame &f) const {
    Strip out;
    const QList<Activity> &list = b_.reel();
    if (list.isEmpty() || f.k <= 0) return out;
    const double pos = f.spinning ? b_.shownReel(f.now) : b_.reelPos();
    const qint64 base = qint64(std::floor(pos));
    const qint64 m = qint64(std::floor(f.H / (108 * f.k) * 0.5)) + 2;
    const qint64 c = qMax<qint64>(list.size(), 1);
    const double s = qMin(f.speed / 26.0, 1.0);
    const double e = f.landed ? std::pow(qMin(2 * f.r, 1.0), 2) : 0;
    out.sStep = qRound(5 * s);  // speed in sixths: blur radius and stretch of the tiles
    out.moving = out.sStep > 0;
    // The faster the strip, the fewer highlight steps a blurred tile takes: each one is
    // an image of its own, and at speed a tile crosses the centre in a frame or two.
    const int qGrid = out.sStep == 0 ? 1 : out.sStep <= 2 ? 2 : 4;
    for (qint64 n = base - m; n <= base + m; ++n) {
        const Activity &a = list[int(((n % c) + c) % c)];
        const double d = std::abs(double(n) - pos);
        if (f.landed && d < 0.5) continue;
        const double q = qMax(1 - d, 0.0);
        const double opacity = (1 - e) * qMax(1 - 0.13 * d, 0.12);
        if (opacity <= 0) continue;
        const double cy = f.H / 2 + (1 + 9 * e) * 108 * f.k * (double(n) - pos);
        // A slot wholly outside the strip's fade (taller by its blur and stretch) shows
        // nothing: no image is made for it.
        const double reach = 0.5 * (92 * f.k + 8 + 4 * out.sStep) * (1 + 0.1 * out.sStep);
        if (cy + reach <= 0.04 * f.H || cy - reach >= 0.96 * f.H) continue;
        out.shown << Slot{&a, qRound(q * 8 / qGrid) * qGrid, cy, opacity};
    }
    return out;
}

bool SpinView::stripShown(const Frame &f) { return f.spinning || (f.landed && f.r < 0.5); }

void SpinView::reel(QPainter &p, const Frame &f, QList<WFImageDraw> &out) {
    const Strip s = strip(f);
    makeTiles(tilesToMake(s, f.k, tileBudget_));
    for (const Slot &slot : s.shown) {
        const TileArt art = tileArt(*slot.act, f.k, slot.qStep, s.moving);
        drawTile(p, art, QPointF(f.W / 2, slot.cy), stillSize(f.k, slot.qStep / 8.0), qMax(s.sStep, art.soft ? 1 : 0),
                 slot.opacity, f, out);
    }
    made_.clear();
}

void SpinView::drawTile(QPainter &p, const TileArt &art, QPointF centre, QSize still, int sStep, double opacity,
                        const Frame &f, QList<WFImageDraw> &out) const {
    // Where the tile lands: a still tile as it is, on whole pixels; a moving one with room
    // for its blur (2 · sStep pixels a side) and stretched upright by 1 + sStep / 10,
    // smoothly out of its softened half-size picture.
    QRectF target, source;
    if (art.soft) {
        const int grow = 2 * sStep, cut = kMostBlur - sStep;
        target.setSize(QSizeF(still.width() + 2 * grow, (still.height() + 2 * grow) * (1 + 0.5 * sStep / 5.0)));
        source = QRectF(cut, cut, art.image->width() - 2 * cut, art.image->height() - 2 * cut);
    } else {
        target.setSize(art.image->size());
        source = QRectF(QPointF(0, 0), target.size());
    }
    target.moveCenter(centre);
    if (!art.soft) target.moveTopLeft(QPointF(std::round(target.left()), target.top()));
    // The strip fades out towards the top and bottom edges.
    const double fadeTop0 = 0.04 * f.H, fadeTop1 = 0.24 * f.H, fadeBot0 = 0.76 * f.H, fadeBot1 = 0.96 * f.H;
    if (target.bottom() <= fadeTop0 || target.top() >= fadeBot1) return;
    auto mask = [&](double y) {
        if (y <= fadeTop0 || y >= fadeBot1) return 0.0;
        if (y < fadeTop1) return (y - fadeTop0) / (fadeTop1 - fadeTop0);
        if (y > fadeBot0) return (fadeBot1 - y) / (fadeBot1 - fadeBot0);
        return 1.0;
    };
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, art.soft);
    // Its edges are clear: no antialiased edge spans (a row of those per row of pixels).
    p.setRenderHint(QPainter::Antialiasing, false);
    // In slices of rows: thin ones at the mask's opacity where the strip fades, and no
    // more than a band of rows at a time where it does not (the engine fills a band in
    // place; a taller stretched image it would split over its threads).
    const double scaleY = source.height() / target.height();
    for (double y0 = target.top(); y0 < target.bottom();) {
        const double mid = y0 + 1;
        const bool fading = mid < fadeTop1 || mid > fadeBot0;
        double y1 = qMin(target.bottom(), y0 + (fading ? 6.0 : double(WFRays::Layer::kBandRows)));
        if (!fading) y1 = qMin(y1, qMax(y0 + 1, mid < fadeBot0 ? fadeBot0 : y1));
        if (!art.soft) y1 = qMin(target.bottom(), target.top() + std::ceil(y1 - target.top() - 1e-6));
        const double o = opacity * (fading ? mask((y0 + y1) / 2) : 1.0);
        if (o > 0.002) {
            p.setOpacity(o);
            const QRectF slice(target.left(), y0, target.width(), y1 - y0);
            const QRectF from(source.left(), source.top() + (y0 - target.top()) * scaleY, source.width(),
                              (y1 - y0) * scaleY);
            if (art.soft)
                out << WFImageDraw::scaled(p, slice, *art.image, from);
            else
                out << WFImageDraw::part(p, slice.topLeft(), *art.image, from.toRect());
        }
        y0 = y1;
    }
    p.restore();
}

WFImageDraw SpinView::selector(const QPainter &p, const Frame &f) {
    // Drawn from an image made once per step of its slowness (a step moves its outline by
    // a twelfth of a pixel and its brightness by about five levels of 255).
    constexpr int kSteps = 24;
    const double k = f.k;
    const double v = qRound((1 - qMin(f.speed / 12.0, 1.0)) * kSteps) / double(kSteps);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(v).arg(f.W).arg(f.H).arg(k).arg(dpr);
    if (selector_.key != key) {
        const double rowW = k * (1010 - 20 * v);
        const WFText::Block arrow = WFText::measure(QStringLiteral("\u25b6"), layout_.arrowFont);
        const double glowPad = 18 * 1.5 + 8;
        const QRectF bounds = layout_.selector.adjusted(-glowPad, -glowPad, glowPad, glowPad)
                                  .united(QRectF(f.W / 2 - rowW / 2, f.H / 2 - arrow.height, rowW, 2 * arrow.height));
        const QPointF at(std::floor(bounds.left() * dpr) / dpr, std::floor(bounds.top() * dpr) / dpr);
        QImage img(qCeil((bounds.right() - at.x()) * dpr), qCeil((bounds.bottom() - at.y()) * dpr),
                   QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter sp(&img);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.translate(-at);
        QPainterPath outline;
        outline.addRoundedRect(layout_.selector, 28 * k, 28 * k);
        if (v > 0) {
            QPainterPathStroker st;
            st.setWidth(4);
            sp.setOpacity(0.5 * v);
            WFGlow::paint(sp, QStringLiteral("selector"), st.createStroke(outline), Qt::white, 18);
            sp.setOpacity(1);
        }
        sp.strokePath(outline, QPen(WFTheme::white(0.35 + 0.5 * v), 3 + 2 * v));
        const QString left = QStringLiteral("\u25b6"), right = QStringLiteral("\u25c0");
        const WFText::Block lb = WFText::measure(left, layout_.arrowFont);
        const WFText::Block rb = WFText::measure(right, layout_.arrowFont);
        WFText::draw(sp, QPointF(f.W / 2 - rowW / 2, f.H / 2 - lb.height / 2), 0, left, layout_.arrowFont, warm());
        WFText::draw(sp, QPointF(f.W / 2 + rowW / 2 - rb.width, f.H / 2 - rb.height / 2), 0, right, layout_.arrowFont,
                     warm());
        sp.end();
        selector_ = Still{img, at, key};
    }
    return WFImageDraw::at(p, selector_.at, selector_.image);
}

void SpinView::box(QPainter &p, const Frame &f) const {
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

void SpinView::burst(QPainter &p, const Frame &f) const {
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

void SpinView::reveal(QPainter &p, const CardLayout &c, const Frame &f) const {
    const double cardOpacity = qMin(f.r / 0.12, 1.0);
    if (cardOpacity <= 0) return;
    const double pop = 0.5 + 0.5 * easeOutBack(qMin(f.r / 0.45, 1.0));
    p.save();
    p.setOpacity(cardOpacity);
    badge(p, c, pop);
    if (!c.banner.isEmpty()) WFText::draw(p, c.bannerRect.topLeft(), 0, c.bannerText, c.colour);
    {
        // The name grows from 0.9 of its size to full size, without overshoot.
        const double s = qMin(pop, 1.0) * 0.2 + 0.8;
        p.save();
        p.translate(c.nameRect.center());
        p.scale(s, s);
        WFText::draw(p, c.nameRect.translated(-c.nameRect.center()).topLeft(), c.nameRect.width(), c.nameText, fg_,
                     Qt::AlignHCenter);
        p.restore();
    }
    if (c.howLines >= 0)
        WFText::draw(p, c.howRect.topLeft(), c.howRect.width(), c.howText, WFTheme::white(0.85), Qt::AlignHCenter);
    QPainterPath cap;
    cap.addRoundedRect(c.chipRect, c.chipRect.height() / 2, c.chipRect.height() / 2);
    p.fillPath(cap, WFTheme::alpha(c.catColour, 0.14));
    const double k = layout_.k;
    WFText::draw(p, c.chipRect.topLeft() + QPointF(16 * k, 8 * k), 0, c.chipText, c.catColour);
    p.setOpacity(cardOpacity * choicesFade(f.r));
    choices(p, c, choicesFade(f.r));
    p.restore();
}

void SpinView::badge(QPainter &p, const CardLayout &c, double pop) const {
    const double k = layout_.k;
    p.save();
    p.translate(c.badge.center());
    p.scale(pop, pop);
    const QRectF face = c.badge.translated(-c.badge.center());
    QPainterPath shape;
    shape.addRoundedRect(face, 52 * k, 52 * k);
    const QColor fg = fg_;
    // The emoji keeps inside the face, as the activity's glyph keeps inside its tile.
    const QRectF room(face.topLeft() * WFActivityGlyphText::frameShare, face.size() * WFActivityGlyphText::frameShare);
    auto draw = [&shape, &c, fg, room](QPainter &bp) {
        bp.fillPath(shape, WFTheme::alpha(c.colour, 0.18));
        bp.strokePath(shape, QPen(c.colour, 4));
        WFText::drawFitted(bp, room, c.emoji, c.emojiFont, fg);
    };
    // The glow follows what the badge draws: its faint fill, its outline and the emoji.
    WFGlow::paintDrawn(p, QStringLiteral("badge|%1|%2").arg(c.emoji).arg(fg.rgba()), face.adjusted(-2, -2, 2, 2), draw,
                       WFTheme::alpha(c.colour, 0.8), 46 * k);
    draw(p);
    p.restore();
}

void SpinView::choices(QPainter &p, const CardLayout &c, double fade) const {
    if (fade <= 0) return;
    for (const CardButton &btn : c.buttons) BigButton::paint(p, btn.rect, btn.style);
    WFText::draw(p, c.pickRect.topLeft(), 0, c.pickText, WFTheme::mint);
}

void SpinView::caption(QPainter &p, const Frame &f) const {
    WFText::draw(p, QPointF(0, 54 * f.k), f.W, layout_.caption, WFTheme::white(f.landed ? 0.55 : 0.9),
                 Qt::AlignHCenter);
}
