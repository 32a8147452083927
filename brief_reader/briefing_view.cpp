#include "brief_reader/briefing_view.h"

#include "platform/core/clock.h"
#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"
#include "brief_reader/brief_look.h"
#include "brief_reader/brief_page.h"
#include "brief_text/shown_brief.h"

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
const qreal kDefaultWidth = 660;


bool samePage(const BriefingInputs &a, const BriefingInputs &b) {
    return a.writing == b.writing && a.empty == b.empty && a.fallbackEvents == b.fallbackEvents &&
           a.fallbackLacks == b.fallbackLacks && a.fallbackBreakSummary == b.fallbackBreakSummary && a.fallbackRoomCue == b.fallbackRoomCue;
}
}  // namespace

BriefingView::BriefingView(const Clock &clock, Opener &opener, QWidget *parent)
    : QWidget(parent),
      clock_(clock),
      buttons_(this, [this](const PaintedButton &b) { press(BriefMasthead::Chip(b.action)); }) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->setFocusPolicy(Qt::NoFocus);  // the wheel scrolls it; Tab goes over the chips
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
        update(masthead_.spinnerArea());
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
        // A brief that shows nothing of its own is no brief: the built-in edition stands in.
        if (in_.text) {
            ParsedBriefDocument doc = ParsedBriefDocument::parse(*in_.text);
            if (ShownBrief::shows(doc)) doc_ = std::move(doc);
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
    relayout();
    updateSpinner();
    updateGeometry();
    update();
}

QMargins BriefingView::shadowMargins() { return QMargins(22, 14, 22, 30); }

QRectF BriefingView::cardRect() const { return QRectF(rect()).marginsRemoved(shadowMargins()); }

QString BriefingView::datelineText() const {
    return BriefLook::dateline(clock_.now().toLocalTime(), QLocale(), bool(in_.onExpandFullscreen), in_.editionLabel);
}

void BriefingView::clockMoved() {
    if (datelineText() == masthead_.dateline || !masthead_.paper) return;
    relayout();
    update();
}

void BriefingView::relayout() {
    masthead_ = BriefMasthead::layoutOf(in_, datelineText(), cardRect());
    QList<PaintedButton> chips;
    for (const BriefMasthead::ChipBox &c : masthead_.chips)
        chips << PaintedButton{.name = c.name,
                               .rect = c.rect,
                               .action = int(c.chip),
                               .accessibleName = c.title.isEmpty() ? c.help : c.title};
    buttons_.set(chips);
    // Without chips the card is no stop of the keyboard's.
    setFocusPolicy(chips.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    placeBody();
}

void BriefingView::press(BriefMasthead::Chip chip) const {
    // The callback is copied first: it may hand the card new inputs.
    std::function<void()> action;
    switch (chip) {
        case BriefMasthead::Chip::refresh:
            action = in_.onRefresh;
            break;
        case BriefMasthead::Chip::copyPrompt:
            action = in_.onCopyPrompt;
            break;
        case BriefMasthead::Chip::paste:
            action = in_.onPaste;
            break;
        case BriefMasthead::Chip::fullscreen:
            action = in_.onExpandFullscreen;
            break;
    }
    if (action) action();
}

QStringList BriefingView::chipTitles() const {
    QStringList out;
    if (in_.writing) out << QStringLiteral("Writing\u2026");
    for (const BriefMasthead::ChipBox &c : BriefMasthead::chipsOf(in_)) out << c.title;
    return out;
}

bool BriefingView::spinning() const { return spin_->isActive(); }

namespace {
qreal headerHeight(const BriefingInputs &in, qreal cardWidth) { return BriefMasthead::heightOf(in, cardWidth); }
}  // namespace

QSize BriefingView::sizeHint() const {
    const QMargins m = shadowMargins();
    const qreal w = width() > m.left() + m.right() ? width() - m.left() - m.right() : kDefaultWidth;
    // Only as much of the page as the card can show decides its height.
    const qreal head = headerHeight(in_, w);
    page_->ensure(w, std::isinf(in_.maxHeight) ? in_.maxHeight : in_.maxHeight - head);
    qreal h = head + page_->layout().height;
    if (!std::isinf(in_.maxHeight)) h = qMin(h, in_.maxHeight);
    return QSize(int(kDefaultWidth) + m.left() + m.right(), int(std::ceil(h)) + m.top() + m.bottom());
}

QSize BriefingView::minimumSizeHint() const {
    const QMargins m = shadowMargins();
    return QSize(320 + m.left() + m.right(),
                 int(std::ceil(headerHeight(in_, cardRect().width()))) + 60 + m.top() + m.bottom());
}

void BriefingView::placeBody() {
    const QRectF card = cardRect();
    const qreal head = masthead_.height;
    const QRect body = QRectF(card.left(), card.top() + head, card.width(), qMax(0.0, card.height() - head)).toAlignedRect();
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

void BriefingView::resizeEvent(QResizeEvent *) { relayout(); }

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
    const QRectF card = masthead_.card;
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    WFGlow::paint(p, QStringLiteral("briefing-card"), shape, QColor::fromRgbF(0, 0, 0, 0.32), 22, QPointF(0, 8));
    p.fillPath(shape, WFTheme::paper);
    masthead_.paint(p, spinStep_);
    // The border lies over everything the card holds.
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    buttons_.paintFocus(p);
}


bool BriefingView::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const PaintedButton *r = buttons_.at(help->pos());
        if (r && r->name == QLatin1String("fullscreen"))
            QToolTip::showText(help->globalPos(), QStringLiteral("Read full screen"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}
