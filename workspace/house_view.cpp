/*
 * Shows household rooms as a scrolling list under a painted header. refresh() builds rows from the
 * Brain's statistics and, if something differs, stores them, has place() fit the scroll area and
 * list, and repaints. The header and the empty-state line are painted by HouseView itself, while
 * RoomList paints the rows inside the scroll area. RoomList reads the view's rows_ by reference,
 * so after a change the list must be resized and updated by the view.
 */
#include "workspace/house_view.h"

#include "model/brain.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>

namespace {
const qreal kPad = 20, kSpacing = 12, kHeaderSpacing = 9, kRowSpacing = 7, kRowPadH = 12, kRowPadV = 9, kRowGap = 8,
            kLengthW = 36, kAgoW = 40, kBadgePadH = 7, kBadgePadV = 3;
const QString kTitle = QStringLiteral("Household Rooms");
const QString kLine = QStringLiteral("Rough rooms spin up 3× sooner; arrows track your speedrun trend.");
const QString kEmpty = QStringLiteral("No rooms configured yet.");
const QString kUnvisited = QStringLiteral("Unvisited");
const QString kSymbol = QStringLiteral("house.fill");

QFont titleFont() { return WFFont::rounded(17, WFFont::Black); }
QFont lineFont() { return WFFont::rounded(11.5); }
QFont emptyFont() { return WFFont::rounded(13); }
QFont roomFont() { return WFFont::rounded(13.5, WFFont::Semibold); }
QFont mutedFont() { return WFFont::rounded(11.5); }
QFont badgeFont() { return WFFont::rounded(10.5, WFFont::Bold); }
QFont lengthFont() { return WFFont::rounded(12, WFFont::Bold); }

// Two lines of text with 1 between them, or the symbol if that is taller. place() and paintEvent()
// both rely on this, which keeps the list clear of the header.
qreal headerHeight() {
    const qreal text = WFText::measure(kTitle, titleFont()).height + 1 + WFText::measure(kLine, lineFont()).height;
    return qMax(text, WFSymbol::extent(kSymbol, 16).height());
}

// Measures sample texts instead of real rows, so the rows share one height whatever they contain.
// It takes the tallest of title, padded badge and length: content 17 high gives 9 + 17 + 9 = 35.
qreal rowHeight() {
    const qreal content = std::max({WFText::measure(kUnvisited, roomFont()).height,
                                    WFText::measure(QStringLiteral("✨"), badgeFont()).height + 2 * kBadgePadV,
                                    WFText::measure(QStringLiteral("0m"), lengthFont()).height});
    return kRowPadV + content + kRowPadV;
}

// The rows, painted one under another at the list's width.
class RoomList : public QWidget {
    Q_OBJECT

public:
    explicit RoomList(const QList<HouseRows::Row> &rows, QWidget *parent) : QWidget(parent), rows_(rows) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    int heightFor() const {
        // There is one gap fewer than there are rows: three rows of 35 need 105 + 14 = 119.
        // Without the check for no rows, the formula would give -7.
        return rows_.isEmpty() ? 0 : qCeil(rows_.size() * rowHeight() + (rows_.size() - 1) * kRowSpacing);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal h = rowHeight();
        qreal y = 0;
        for (const HouseRows::Row &r : rows_) {
            paintRow(p, QRectF(0, y, width(), h), r);
            y += h + kRowSpacing;
        }
    }

private:
    static void paintRow(QPainter &p, const QRectF &rect, const HouseRows::Row &r) {
        QPainterPath shape;
        shape.addRoundedRect(rect, 11, 11);
        p.fillPath(shape, WFTheme::surface);
        p.setPen(QPen(WFTheme::white(0.06), 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the 1-wide outline inside the row, with the radius reduced to
        // match the fill's 11.
        p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);

        const qreal midY = rect.center().y();
        // Draws a single line centred on the row's middle. It measures with the same font, width
        // and one-line limit as it draws with, so the centring fits the text that appears.
        const auto drawMid = [&](qreal left, qreal width, const QString &text, const QFont &font, const QColor &color,
                                 Qt::Alignment align) {
            const WFText::Block b = WFText::measure(text, font, width, 1);
            WFText::draw(p, QPointF(left, midY - b.height / 2), width, text, font, color, align, 1);
        };
        // This edge moves left as columns are placed, and the title gets what remains. In a row
        // 360 wide it goes from 348 to 308 after the time and to 264 after the length; without a
        // badge, the title then runs from 12 to 256, 244 wide.
        qreal right = rect.right() - kRowPadH;
        // An unvisited room shows this one word in place of the time, length and badge.
        if (r.unvisited) {
            const qreal w = WFText::measure(kUnvisited, mutedFont()).width;
            right -= w;
            drawMid(right, w, kUnvisited, mutedFont(), WFTheme::inkMuted, Qt::AlignLeft);
        } else {
            right -= kAgoW;
            drawMid(right, kAgoW, r.ago, mutedFont(), WFTheme::inkMuted, Qt::AlignRight);
            right -= kRowGap + kLengthW;
            const qreal lw = WFText::tabularWidth(r.length, lengthFont());
            const qreal lh = WFText::measure(r.length, lengthFont()).height;
            // Right-aligned within its 36 column, so lengths in different rows end at the same x.
            WFText::drawTabular(p, QPointF(right + kLengthW - lw, midY - lh / 2), r.length, lengthFont(),
                                WFTheme::inkMuted);
            if (r.badge) {
                const WFText::Block b = WFText::measure(r.badge->text, badgeFont());
                // The badge ends 8 to the left of the length column and grows leftwards with its
                // text, taking that space from the title.
                const QRectF capsule(right - kRowGap - (b.width + 2 * kBadgePadH), midY - (b.height / 2 + kBadgePadV),
                                     b.width + 2 * kBadgePadH, b.height + 2 * kBadgePadV);
                QPainterPath cap;
                cap.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
                p.fillPath(cap, WFTheme::alpha(r.badge->color, 0.15));
                WFText::draw(p, QPointF(capsule.left() + kBadgePadH, capsule.top() + kBadgePadV), 0, r.badge->text,
                             badgeFont(), r.badge->color);
                right = capsule.left();
            }
        }
        const qreal left = rect.left() + kRowPadH;
        // However wide the badge is, the title keeps a width of at least 1, so a zero or negative
        // width is never passed on.
        drawMid(left, qMax<qreal>(1, right - kRowGap - left), r.title, roomFont(), WFTheme::ink, Qt::AlignLeft);
    }

    const QList<HouseRows::Row> &rows_;
};
}  // namespace

HouseView::HouseView(const Brain &b, QWidget *parent) : QWidget(parent), b_(b) {
    setFixedSize(fixedSize);
    setFocusPolicy(Qt::StrongFocus);  // the window's keys come here (it has no buttons)
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, WFTheme::canvas);
    pal.setColor(QPalette::WindowText, WFTheme::ink);
    setPalette(pal);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area leaves the list's size alone; place() sets it from the number of rows.
    scroll_->setWidgetResizable(false);
    scroll_->setFocusPolicy(Qt::NoFocus);  // the wheel scrolls it; the window has no buttons
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->viewport()->setAttribute(Qt::WA_TranslucentBackground);
    // Created without a parent because setWidget() takes ownership of it.
    list_ = new RoomList(rows_, nullptr);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);  // setWidget() turned it on: the rows lie on the canvas

    connect(&b_, &Brain::historyChanged, this, &HouseView::refresh);
    connect(&b_, &Brain::householdChanged, this, &HouseView::refresh);
    connect(&b_, &Brain::catalogChanged, this, &HouseView::refresh);
    // How long ago reads the day: a new day redraws the rows.
    connect(&b_, &Brain::changed, this, [this] {
        // The day is compared first, so ordinary changes within the same day rebuild nothing. A
        // hidden view skips this check and catches up in showEvent().
        if (isVisible() && b_.dayKey(b_.now()) != builtDay_) refresh();
    });
    refresh();
}

void HouseView::refresh() {
    const QDateTime now = b_.now();
    QList<HouseRows::Row> rows;
    for (const Brain::RoomStat &room : b_.houseStats()) rows << HouseRows::row(room, now, b_.cal());
    // Recorded before the early return below. Otherwise a new day that left the rows equal would
    // cause a rebuild on every later change signal.
    builtDay_ = b_.dayKey(now);
    // Equal rows alone do not end the refresh; the list must also already have the height they
    // need.
    if (rows == rows_ && list_->height() == static_cast<RoomList *>(list_)->heightFor()) return;
    // The empty-state line belongs to the view's own painting, so the view is repainted only when
    // the list becomes empty or stops being so. Taken before rows_ is overwritten.
    const bool emptiness = rows.isEmpty() != rows_.isEmpty();
    // Must come before place(), which reads rows_ both directly and through the list's
    // heightFor().
    rows_ = std::move(rows);
    place();
    list_->update();
    if (emptiness) update();
}

void HouseView::place() {
    const qreal top = kPad + headerHeight() + kSpacing;
    qreal bottom = height() - kPad;
    // With no rows, room is kept at the bottom for the line that paintEvent() draws there.
    if (rows_.isEmpty()) bottom -= WFText::measure(kEmpty, emptyFont()).height + kSpacing;
    // toAlignedRect() rounds outwards to whole pixels, and the height is held at zero or more if
    // the header leaves no space.
    scroll_->setGeometry(QRectF(kPad, top, width() - 2 * kPad, qMax<qreal>(0, bottom - top)).toAlignedRect());
    list_->resize(scroll_->width(), static_cast<RoomList *>(list_)->heightFor());
}

void HouseView::showEvent(QShowEvent *) { refresh(); }

void HouseView::keyPressEvent(QKeyEvent *e) {
    // Only a plain Escape closes the window; with a modifier held it takes the default path like
    // other keys.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        window()->close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void HouseView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), WFTheme::canvas);
    const qreal headerH = headerHeight();
    const QSizeF sym = WFSymbol::extent(kSymbol, 16);
    const qreal midY = kPad + headerH / 2;
    WFSymbol::draw(p, kSymbol, QPointF(kPad + sym.width() / 2, midY), 16, WFTheme::amber);
    const WFText::Block title = WFText::measure(kTitle, titleFont());
    const WFText::Block line = WFText::measure(kLine, lineFont());
    const qreal textX = kPad + sym.width() + kHeaderSpacing;
    // The two lines are centred as one block on the same middle as the symbol, whichever of them
    // is taller.
    const qreal textY = midY - (title.height + 1 + line.height) / 2;
    WFText::draw(p, QPointF(textX, textY), 0, kTitle, titleFont(), WFTheme::ink);
    WFText::draw(p, QPointF(textX, textY + title.height + 1), 0, kLine, lineFont(), WFTheme::inkMuted);
    if (rows_.isEmpty()) {
        const WFText::Block e = WFText::measure(kEmpty, emptyFont());
        // Sits against the bottom padding, in the strip that place() took off the scroll area.
        WFText::draw(p, QPointF(kPad, height() - kPad - e.height), 0, kEmpty, emptyFont(), WFTheme::inkMuted);
    }
}

#include "house_view.moc"
