#include "brief_reader/briefing_view.h"

#include "platform/core/clock.h"
#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"
#include "brief_reader/brief_look.h"
#include "brief_reader/brief_page.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <cmath>

namespace {
const qreal kRadius = 22;
const qreal kPadX = 24;
const qreal kDefaultWidth = 660;

QFont chipFont() { return WFFont::rounded(11, WFFont::Semibold); }
QFont datelineFont() { return WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2); }
QFont daylightFont() { return WFFont::rounded(10.5, WFFont::Semibold); }
QFont writingFont() { return WFFont::rounded(11, WFFont::Semibold); }
QFont bannerFont() { return WFFont::rounded(12, WFFont::Medium); }
const qreal kChipH = 24;
const qreal kSpinnerSize = 14;

bool samePage(const BriefingInputs &a, const BriefingInputs &b) {
    return a.writing == b.writing && a.empty == b.empty && a.fallbackEvents == b.fallbackEvents &&
           a.fallbackBreakSummary == b.fallbackBreakSummary && a.fallbackRoomCue == b.fallbackRoomCue;
}
}  // namespace

BriefingView::BriefingView(const Clock &clock, Opener &opener, QWidget *parent) : QWidget(parent), clock_(clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    // The body is opaque in the card's colour: the viewport clears what the page leaves
    // (below a short page), and the page paints its whole rectangle itself, so no text of
    // an earlier page, size or banner can stay under the new one.
    QPalette paper = scroll_->viewport()->palette();
    paper.setColor(QPalette::Window, WFTheme::paper);
    scroll_->viewport()->setPalette(paper);
    scroll_->viewport()->setAutoFillBackground(true);
    page_ = new BriefPage(opener);
    scroll_->setWidget(page_);
    page_->setAutoFillBackground(false);  // setWidget() turns it on; the page fills itself
    // Lay out what scrolls into view, a screenful ahead.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { extendPage(); });
    spin_ = new QTimer(this);
    spin_->setInterval(80);
    connect(spin_, &QTimer::timeout, this, [this] {
        spinStep_ = (spinStep_ + 1) % 12;
        if (spinnerArea_.isEmpty())
            update();
        else
            update(spinnerArea_);
    });
    in_.text = QString();  // differs from the first inputs' absent text, so they are always taken
    setInputs(BriefingInputs{});
}

void BriefingView::setInputs(BriefingInputs inputs) {
    const bool textChanged = inputs.text != in_.text || parses_ == 0;
    const bool pageChanged = textChanged || !samePage(inputs, in_);
    in_ = std::move(inputs);
    if (textChanged) {
        doc_.reset();
        if (in_.text && !BriefText::isBlank(*in_.text)) {
            doc_ = ParsedBriefDocument::parse(*in_.text);
        }
        ++parses_;
    }
    if (pageChanged) {
        if (doc_) {
            auto cache = std::make_shared<PageBuilder::InlineCache>();
            page_->setContent([doc = *doc_, cache](qreal w) { return PageBuilder::document(doc, w, cache); });
        } else {
            page_->setContent([in = in_](qreal w) { return PageBuilder::builtInEdition(in, w); });
        }
    }
    const QMargins m = shadowMargins();
    setMaximumHeight(std::isinf(in_.maxHeight) ? QWIDGETSIZE_MAX
                                               : int(std::ceil(in_.maxHeight)) + m.top() + m.bottom());
    placeBody();
    updateSpinner();
    updateGeometry();
    update();
}

QMargins BriefingView::shadowMargins() { return QMargins(22, 14, 22, 30); }

QRectF BriefingView::cardRect() const { return QRectF(rect()).marginsRemoved(shadowMargins()); }

QString BriefingView::datelineText() const {
    return BriefLook::dateline(clock_.now().toLocalTime(), QLocale(), bool(in_.onExpandFullscreen), in_.editionLabel);
}

QList<BriefingView::Chip> BriefingView::chips() const {
    QList<Chip> out;
    const QFont f = chipFont();
    const auto text = [&](const QString &name, const QString &title, const QString &icon,
                          const std::function<void()> &action) {
        const qreal w = 9 + WFSymbol::extent(icon, 10).width() + 4 + QFontMetricsF(f).horizontalAdvance(title) + 9;
        out.append({name, title, icon, QString(), action, std::ceil(w)});
    };
    if (!in_.writing && in_.onRefresh)
        text(QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), in_.onRefresh);
    if (in_.onCopyPrompt)
        text(QStringLiteral("copyPrompt"),
             in_.onExpandFullscreen ? QStringLiteral("Prompt") : QStringLiteral("Copy Prompt"),
             QStringLiteral("doc.on.doc"), in_.onCopyPrompt);
    if (in_.onPaste)
        text(QStringLiteral("paste"), QStringLiteral("Paste"), QStringLiteral("arrow.down.doc"), in_.onPaste);
    if (in_.onExpandFullscreen)
        out.append({QStringLiteral("fullscreen"), QString(), QStringLiteral("arrow.up.left.and.arrow.down.right"),
                    QStringLiteral("Read full screen"), in_.onExpandFullscreen, 24});
    return out;
}

QStringList BriefingView::chipTitles() const {
    QStringList out;
    if (in_.writing) out << QStringLiteral("Writing\u2026");
    for (const Chip &c : chips()) out << c.title;
    return out;
}

bool BriefingView::spinning() const { return spin_->isActive(); }

qreal BriefingView::mastheadHeight() const {
    const qreal text = QFontMetricsF(datelineFont()).height();
    return 18 + qMax(kChipH, text) + 13;
}

qreal BriefingView::bannerTextWidth() const {
    return qMax(40.0,
                cardRect().width() - 2 * kPadX - WFSymbol::extent(QStringLiteral("info.circle.fill"), 12).width() - 7);
}

qreal BriefingView::bannerHeight() const {
    if (in_.statusBanner.isEmpty()) return 0;
    // The banner's text wraps onto as many lines as it needs.
    const qreal text = WFText::measure(in_.statusBanner, bannerFont(), bannerTextWidth()).height;
    return 8 + qMax(text, WFSymbol::extent(QStringLiteral("info.circle.fill"), 12).height()) + 8;
}

qreal BriefingView::headerHeight() const { return mastheadHeight() + 1 + bannerHeight(); }

QSize BriefingView::sizeHint() const {
    const QMargins m = shadowMargins();
    const qreal w = width() > m.left() + m.right() ? width() - m.left() - m.right() : kDefaultWidth;
    // Only as much of the page as the card can show decides its height.
    page_->ensure(w, std::isinf(in_.maxHeight) ? in_.maxHeight : in_.maxHeight - headerHeight());
    qreal h = headerHeight() + page_->layout().height;
    if (!std::isinf(in_.maxHeight)) h = qMin(h, in_.maxHeight);
    return QSize(int(kDefaultWidth) + m.left() + m.right(), int(std::ceil(h)) + m.top() + m.bottom());
}

QSize BriefingView::minimumSizeHint() const {
    const QMargins m = shadowMargins();
    return QSize(320 + m.left() + m.right(), int(std::ceil(headerHeight())) + 60 + m.top() + m.bottom());
}

void BriefingView::placeBody() {
    const QRectF card = cardRect();
    const QRect body =
        QRectF(card.left(), card.top() + headerHeight(), card.width(), qMax(0.0, card.height() - headerHeight()))
            .toAlignedRect();
    scroll_->setGeometry(body);
    extendPage();
    // The body ends in the card's rounded corners, inside its border.
    QPainterPath corners;
    corners.addRoundedRect(QRectF(1, -kRadius, body.width() - 2, body.height() + kRadius - 1), kRadius - 1,
                           kRadius - 1);
    scroll_->setMask(QRegion(corners.toFillPolygon().toPolygon()));
}

void BriefingView::extendPage() {
    const int shown = scroll_->viewport()->height();
    page_->ensure(scroll_->width(), scroll_->verticalScrollBar()->value() + 2.0 * qMax(shown, 200));
}

void BriefingView::resizeEvent(QResizeEvent *) { placeBody(); }

void BriefingView::setCovered(bool covered) {
    covered_ = covered;
    updateSpinner();
}

void BriefingView::updateSpinner() {
    if (in_.writing && isVisible() && !covered_)
        spin_->start();
    else
        spin_->stop();
}

void BriefingView::showEvent(QShowEvent *) {
    // Shown: its body has its size now, and the page is laid out as far as it shows.
    placeBody();
    updateSpinner();
}
void BriefingView::hideEvent(QHideEvent *) { updateSpinner(); }

void BriefingView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card = cardRect();
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    WFGlow::paint(p, QStringLiteral("briefing-card"), shape, QColor::fromRgbF(0, 0, 0, 0.32), 22, QPointF(0, 8));
    p.fillPath(shape, WFTheme::paper);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);

    // The masthead: chips from the right, held whole; the dateline group takes what is left.
    regions_.clear();
    const qreal rowTop = card.top() + 18;
    const qreal rowH = mastheadHeight() - 31;
    const qreal midY = rowTop + rowH / 2;
    qreal right = card.right() - kPadX;
    const QList<Chip> list = chips();
    qreal chipsW = 0;
    for (const Chip &c : list) chipsW += c.width;
    const QFont wf = writingFont();
    const qreal writingW = kSpinnerSize + 5 + QFontMetricsF(wf).horizontalAdvance(QStringLiteral("Writing\u2026"));
    qreal groupW = chipsW + qMax<qsizetype>(0, list.size() - 1) * 6;
    if (in_.writing) groupW += writingW + (list.isEmpty() ? 0 : 6);
    qreal x = right - groupW;
    const qreal chipsLeft = x;
    spinnerArea_ = QRect();
    if (in_.writing) {
        const QPointF c(x + kSpinnerSize / 2, midY);
        spinnerArea_ = QRectF(c.x() - 8, c.y() - 8, 16, 16).toAlignedRect();
        for (int i = 0; i < 12; ++i) {
            const qreal a = (i * 30 - spinStep_ * 30) * M_PI / 180;
            const qreal fade = ((i + 12 - 0) % 12) / 12.0;
            p.setPen(QPen(WFTheme::alpha(WFTheme::inkMuted, 0.25 + 0.75 * fade), 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 3.5, c + QPointF(std::cos(a), std::sin(a)) * 6.5);
        }
        WFText::draw(p, QPointF(x + kSpinnerSize + 5, midY - QFontMetricsF(wf).height() / 2), 0,
                     QStringLiteral("Writing\u2026"), wf, WFTheme::amber);
        x += writingW + 6;
    }
    for (const Chip &c : list) {
        const QRectF r(x, midY - kChipH / 2, c.width, kChipH);
        QPainterPath capsule;
        capsule.addRoundedRect(r, kChipH / 2, kChipH / 2);
        p.fillPath(capsule, WFTheme::white(0.06));
        p.setPen(QPen(WFTheme::white(0.1), 1));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kChipH / 2 - 0.5, kChipH / 2 - 0.5);
        if (c.title.isEmpty()) {
            WFSymbol::draw(p, c.icon, r.center(), 10.5, WFTheme::alpha(WFTheme::ink, 0.8));
        } else {
            const QColor fg = WFTheme::alpha(WFTheme::ink, 0.85);
            const QSizeF sym = WFSymbol::extent(c.icon, 10);
            WFSymbol::draw(p, c.icon, QPointF(r.left() + 9 + sym.width() / 2, midY), 10, fg);
            WFText::draw(p, QPointF(r.left() + 9 + sym.width() + 4, midY - QFontMetricsF(chipFont()).height() / 2), 0,
                         c.title, chipFont(), fg);
        }
        regions_.add(c.name, r, c.action);
        x += c.width + 6;
    }

    // The dateline group, cut to the room left of the chips.
    qreal left = card.left() + kPadX;
    const qreal room = qMax(0.0, chipsLeft - 8 - left);
    const QSizeF paperSym = WFSymbol::extent(QStringLiteral("newspaper.fill"), 11);
    if (room > paperSym.width()) {
        WFSymbol::draw(p, QStringLiteral("newspaper.fill"), QPointF(left + paperSym.width() / 2, midY), 11,
                       WFTheme::amber);
        left += paperSym.width() + 6;
        qreal rest = chipsLeft - 8 - left;
        const QFont df = datelineFont();
        const QString date = datelineText();
        const qreal dateW = qMin(rest, WFText::measure(date, df).width);
        if (dateW > 0)
            WFText::draw(p, QPointF(left, midY - QFontMetricsF(df).height() / 2), dateW, date, df, WFTheme::inkMuted,
                         Qt::AlignLeft, 1);
        left += dateW + 6;
        rest = chipsLeft - 8 - left;
        if (in_.daylightSummary && !in_.daylightSummary->isEmpty() && rest > 10) {
            const QFont lf = daylightFont();
            WFText::draw(p, QPointF(left, midY - QFontMetricsF(lf).height() / 2), rest,
                         QStringLiteral("\u00b7 ") + *in_.daylightSummary, lf, WFTheme::alpha(WFTheme::amber, 0.88),
                         Qt::AlignLeft, 1);
        }
    }

    // The hairline and the banner.
    const qreal hairY = card.top() + mastheadHeight();
    p.fillRect(QRectF(card.left() + kPadX, hairY, card.width() - 2 * kPadX, 1), WFTheme::white(0.08));
    if (!in_.statusBanner.isEmpty()) {
        const QRectF band(card.left(), hairY + 1, card.width(), bannerHeight());
        p.fillRect(band, WFTheme::alpha(WFTheme::amber, 0.1));
        const QSizeF sym = WFSymbol::extent(QStringLiteral("info.circle.fill"), 12);
        WFSymbol::draw(p, QStringLiteral("info.circle.fill"),
                       QPointF(band.left() + kPadX + sym.width() / 2, band.center().y()), 12, WFTheme::amber);
        const QFont bf = bannerFont();
        const qreal tx = band.left() + kPadX + sym.width() + 7;
        const qreal textH = WFText::measure(in_.statusBanner, bf, bannerTextWidth()).height;
        WFText::draw(p, QPointF(tx, band.center().y() - textH / 2), bannerTextWidth(), in_.statusBanner, bf,
                     WFTheme::ink);
    }
}

void BriefingView::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void BriefingView::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

bool BriefingView::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const HitRegions::Region *r = regions_.at(help->pos());
        if (r && r->name == QLatin1String("fullscreen"))
            QToolTip::showText(help->globalPos(), QStringLiteral("Read full screen"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}
