/*
 * Asks after a break whether it was done and, for a chore, what state the room was in. facts()
 * copies what the card shows from Brain, the static layout() measures and places it, and
 * relayout() keeps both for painting and hands the button areas to buttons_. Input goes the other
 * way: act() sends ratings to the day editor and the two answers to finishBreak(), and typed notes
 * go to the day editor as well. A press does not redraw the card itself; Brain's signals bring the
 * new state and a new layout.
 */
#include "screens/check_in.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "model/day_editor.h"
#include "kit/big_button.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
struct Option {
    qint64 value;
    QString emoji, label;
    QColor colour;
};
// Built on the first call, so the theme colours are read then and not while static objects are
// being set up. placeRows() pairs these entries with the measured options by index, so both keep
// this order.
const QList<Option> &options() {
    static const QList<Option> list = {
        {1, QStringLiteral("✨"), QStringLiteral("Spotless"), WFTheme::mint},
        {2, QStringLiteral("👌"), QStringLiteral("Normal"), WFTheme::amber},
        {3, QStringLiteral("🔥"), QStringLiteral("Rough"), WFTheme::coral},
    };
    return list;
}
// The medal's row takes 78 * 1.45 = 113.1, more than the size of 78 that paintCard() gives the
// medallion.
const double kCardW = 680, kPad = 36, kSpacing = 22, kFieldW = 580, kMargin = 24, kMedal = 78 * 1.45;
const QString kKicker = QStringLiteral("WELCOME BACK");
const QString kSub = QStringLiteral("Log your break honestly \u2014 1 tap gets you right back in flow.");
const QString kPickLabel = QStringLiteral("HOW WAS THE ROOM STARTING OUT?");

QFont kickerFont() { return WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), 1.5); }
QFont nameFont() { return WFFont::rounded(40, WFFont::Black); }
QFont subFont() { return WFFont::rounded(16); }
QFont pickLabelFont() { return WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2); }
QFont optionFont() { return WFFont::rounded(15, WFFont::Bold); }
QFont fieldFont() { return WFFont::rounded(15); }
QFont footerFont(bool focus) {
    return focus ? WFFont::rounded(13.5, WFFont::Semibold) : WFFont::rounded(13, WFFont::Medium);
}

// The room-state options at their sizes (not yet placed), and the row they make.
QList<CheckIn::Option> measureOptions(qint64 selected, QSizeF *row) {
    // The row has to come in with zero size, as widths are added to it and heights compared with
    // it. Widths of 100, 90 and 80 give 270 + 2 * 10 = 290.
    QList<CheckIn::Option> out;
    for (const Option &o : options()) {
        CheckIn::Option m;
        m.colour = o.colour;
        m.selected = o.value == selected;
        m.emojiFont = WFFont::emojiText(o.emoji, 15);
        m.emoji = WFText::prepare(o.emoji, m.emojiFont);
        m.label = WFText::prepare(o.label, optionFont());
        // Padding of 20 at both ends and 7 between emoji and label; paintOptions() places the
        // texts by the same numbers.
        m.rect.setSize(QSizeF(20 + m.emoji.block.width + 7 + m.label.block.width + 20,
                              11 + qMax(m.emoji.block.height, m.label.block.height) + 11));
        row->rwidth() += m.rect.width();
        row->rheight() = qMax(row->height(), m.rect.height());
        out << m;
    }
    row->rwidth() += 10 * (out.size() - 1);
    return out;
}

// Did It comes first and Skipped second, which placeRows() counts on. The rects carry just a size
// until it moves them.
QList<CheckIn::Answer> answersFor(bool locked) {
    const BigButtonStyle did{
        locked ? QStringLiteral("Did It \u00b7 Finish") : QStringLiteral("Did It \u00b7 Start Work"),
        QStringLiteral("checkmark"), WFTheme::mint, true, false};
    const BigButtonStyle skip{locked ? QStringLiteral("Skipped") : QStringLiteral("Skipped \u00b7 Start Work"),
                              QStringLiteral("arrow.right"), WFTheme::mint, false, false};
    return {{QRectF(QPointF(), BigButton::capsuleSize(did)), did},
            {QRectF(QPointF(), BigButton::capsuleSize(skip)), skip}};
}

QString footerText(const CheckIn::Facts &f) {
    // Joined with + and not arg(), so a percent sign in the title stays as it is.
    if (f.focus) return QStringLiteral("Returning to: ") + *f.focus;
    return QStringLiteral("%1 completed today \u00b7 %2🔥 streak").arg(f.done).arg(f.streak);
}
}  // namespace

CheckIn::CheckIn(const Brain &b, AppActions &app, QWidget *parent)
    : QWidget(parent), b_(b), app_(app), buttons_(this, [this](const PaintedButton &pb) { act(pb); }) {
    setAttribute(Qt::WA_TranslucentBackground);
    note_ = new QLineEdit(this);
    note_->setFrame(false);
    note_->setPlaceholderText(
        QStringLiteral("Optional note (e.g. unloaded dishwasher, sunny loop with the dog)\u2026"));
    note_->setFont(WFFont::rounded(15));
    QPalette pal = note_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, WFTheme::ink);
    pal.setColor(QPalette::PlaceholderText, WFTheme::alpha(WFTheme::inkMuted, 0.7));
    note_->setPalette(pal);
    note_->setAttribute(Qt::WA_MacShowFocusRect, false);
    note_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // textEdited fires for typing but not for setText(), so a note that noteChanged() writes into
    // the field is not sent back to the model.
    connect(note_, &QLineEdit::textEdited, this, [this](const QString &t) { app_.dayEditor().editNote(t); });
    connect(&b_, &Brain::noteChanged, this, [this] { noteChanged(); });
    buttons_.includeChild(note_);
    // The card reads the break, the room state, the day's records (the counts and the
    // day's lock) and the to-dos.
    for (auto signal : {&Brain::actChanged, &Brain::messChanged, &Brain::historyChanged, &Brain::todosChanged})
        connect(&b_, signal, this, [this] { relayout(); });
    // The signals report later changes, so the present note and facts are read once here.
    noteChanged();
    relayout();
}

void CheckIn::noteChanged() {
    // Only replace the field's text when the model holds something else, so typing keeps
    // its cursor and focus.
    if (note_->text() != b_.note()) note_->setText(b_.note());
}

bool CheckIn::chore() const { return b_.act() && b_.act()->isChore(); }

// Without a rating, 2 (Normal) shows as selected. didIt() stores the same 2, so what is saved
// matches what was highlighted.
qint64 CheckIn::selectedMess() const { return b_.mess().value_or(2); }

void CheckIn::didIt() {
    // Stores the highlighted default before the break is finished. Without this, a chore answered
    // without a tap on an option would end unrated.
    if (chore() && !b_.mess()) app_.dayEditor().rateMess(2);
    app_.finishBreak(true);
}

// Stores no default rating; one that was tapped has already gone to the day editor through act().
void CheckIn::skipped() { app_.finishBreak(false); }

void CheckIn::act(const PaintedButton &b) {
    switch (Action(b.action)) {
        case Action::rateMess:
            // The argument is the option's value as text, put there by placeRows(). The highlight
            // moves once messChanged leads to relayout().
            app_.dayEditor().rateMess(b.arg.toLongLong());
            break;
        case Action::didIt:
            didIt();
            break;
        case Action::skipped:
            skipped();
            break;
    }
}

CheckIn::Facts CheckIn::facts() const {
    Facts f;
    const auto &act = b_.act();
    f.emoji = act ? act->emoji : QStringLiteral("✨");
    f.name = act ? act->name : QStringLiteral("Break complete");
    f.chore = chore();
    f.selected = selectedMess();
    // The day's lock changes just the wording of the two answers.
    f.locked = b_.lock().has_value();
    if (const auto focus = b_.topFocusTodo()) f.focus = focus->title;
    f.done = b_.didCount();
    f.streak = b_.streak();
    return f;
}

namespace {
// Puts the card's rows in place, top to bottom, from the card's top.
void placeRows(CheckIn::Layout &l, const CheckIn::Facts &f, const QSizeF &optRow, double fieldH, double answersH) {
    // Needs the card placed and the texts, options and answers measured. The steps of y have to
    // add up to the height layout() worked out for the card, or the footer would miss the bottom
    // padding.
    const double cx = l.card.center().x(), left = l.card.left() + kPad;
    double y = l.card.top() + kPad;
    l.medal = QPointF(cx, y + kMedal / 2);
    y += kMedal + kSpacing;
    l.kickerAt = QPointF(cx - l.kicker.block.width / 2, y);
    y += l.kicker.block.height + 6;
    l.nameAt = QPointF(left, y);
    y += l.name.block.height + 6;
    l.subAt = QPointF(left, y);
    y += l.sub.block.height + kSpacing;
    // Without a chore both the row and its gap are left out, as in the heights of layout().
    if (f.chore) {
        l.pickLabelAt = QPointF(cx - l.pickLabel.block.width / 2, y);
        y += l.pickLabel.block.height + 9;
        double x = cx - optRow.width() / 2;
        for (qsizetype i = 0; i < l.options.size(); ++i) {
            CheckIn::Option &o = l.options[i];
            o.rect.moveTopLeft(QPointF(x, y + (optRow.height() - o.rect.height()) / 2));
            const QString value = QString::number(options()[i].value);
            l.buttons << PaintedButton{.name = QStringLiteral("mess") + value,
                                       .rect = o.rect,
                                       .action = int(CheckIn::Action::rateMess),
                                       .arg = value,
                                       .accessibleName = options()[i].label};
            x += o.rect.width() + 10;
        }
        y += optRow.height() + kSpacing;
    }
    l.field = QRectF(cx - kFieldW / 2, y, kFieldW, fieldH);
    const QSizeF ic = WFSymbol::extent(QStringLiteral("pencil.line"), 14);
    l.fieldSymbol = QPointF(l.field.left() + 16 + ic.width() / 2, l.field.center().y());
    // With a symbol 14 wide the edit starts 16 + 14 + 10 = 40 into the field and is 580 - 32 - 14
    // - 10 = 524 wide, ending 16 before the right edge. It reaches 2 further up and down than the
    // padding of 13 leaves.
    l.edit = QRect(qRound(l.field.left() + 16 + ic.width() + 10), qRound(l.field.top() + 13) - 2,
                   qRound(l.field.width() - 32 - ic.width() - 10), qRound(fieldH - 26) + 4);
    y += fieldH + kSpacing;
    QRectF &did = l.answers[0].rect, &skip = l.answers[1].rect;
    // This one has to move first, as the other is placed 14 after its right edge. Widths of 200
    // and 160 make 374 with the gap, so the pair starts 187 left of the centre.
    did.moveTopLeft(QPointF(cx - (did.width() + 14 + skip.width()) / 2, y + (answersH - did.height()) / 2));
    skip.moveTopLeft(QPointF(did.right() + 14, y + (answersH - skip.height()) / 2));
    l.buttons << PaintedButton{.name = QStringLiteral("didIt"),
                               .rect = did,
                               .action = int(CheckIn::Action::didIt),
                               .accessibleName = l.answers[0].style.title}
              << PaintedButton{.name = QStringLiteral("skipped"),
                               .rect = skip,
                               .action = int(CheckIn::Action::skipped),
                               .accessibleName = l.answers[1].style.title};
    y += answersH + kSpacing;
    if (l.footerPill) {
        // layout() sized the pill at the origin; here it moves into place, and the star and the
        // text are set from its new corner.
        l.footerBox.moveTopLeft(QPointF(cx - l.footerBox.width() / 2, y));
        const QSizeF star = WFSymbol::extent(QStringLiteral("star.fill"), 11);
        l.footerSymbol = QPointF(l.footerBox.left() + 16 + star.width() / 2, l.footerBox.center().y());
        l.footerAt = QPointF(l.footerBox.left() + 16 + star.width() + 8, l.footerBox.top() + 9);
    } else {
        l.footerAt = QPointF(cx - l.footer.block.width / 2, y);
    }
}
}  // namespace

CheckIn::Layout CheckIn::layout(const Facts &f, const QSizeF &size) {
    Layout l;
    l.size = size;
    l.inner = kCardW - 2 * kPad;
    l.kicker = WFText::prepare(kKicker, kickerFont());
    l.name = WFText::prepare(f.name, nameFont(), l.inner);
    l.sub = WFText::prepare(kSub, subFont(), l.inner);
    QSizeF optRow(0, 0);
    if (f.chore) {
        l.pickLabel = WFText::prepare(kPickLabel, pickLabelFont());
        l.options = measureOptions(f.selected, &optRow);
    }
    const double fieldH = 13 + QFontMetricsF(fieldFont()).height() + 13;
    l.answers = answersFor(f.locked);
    const double answersH = qMax(l.answers[0].rect.height(), l.answers[1].rect.height());
    l.footerPill = f.focus.has_value();
    const QFont ff = footerFont(l.footerPill);
    double footerH = QFontMetricsF(ff).height();
    if (l.footerPill) {
        const QSizeF star = WFSymbol::extent(QStringLiteral("star.fill"), 11);
        // The text gets at most what the card leaves after the padding, the star and the gap, and
        // is held to one line below, so a long to-do title cannot push the pill past the card.
        const double tw = qMin(WFText::measure(footerText(f), ff).width, l.inner - 32 - star.width() - 8);
        l.footer = WFText::prepare(footerText(f), ff, tw, 1);
        footerH += 9 + 9;
        l.footerBox = QRectF(0, 0, 16 + star.width() + 8 + tw + 16, footerH);
    } else {
        l.footer = WFText::prepare(footerText(f), ff);
    }

    // The name is left out and added last, because it is the one part that can give way. A chore
    // has six rows and five gaps, so the card starts from 2 * 36 + 5 * 22 = 182 before the rows;
    // otherwise it is 160.
    QList<double> heights{kMedal, l.kicker.block.height + 6 + 6 + l.sub.block.height};
    if (f.chore) heights << l.pickLabel.block.height + 9 + optRow.height();
    heights << fieldH << answersH << footerH;
    double cardH = 2 * kPad + kSpacing * (heights.size() - 1);
    for (double h : heights) cardH += h;
    // The card fits the screen with a margin, so that the answers stay whole on screen: a
    // long name gives up lines (down to one, elided) when it does not.
    const double over = cardH + l.name.block.height - (size.height() - 2 * kMargin);
    if (over > 0 && l.name.block.lines > 1) {
        const int lines = qMax(1, l.name.block.lines - int(std::ceil(over / QFontMetricsF(nameFont()).height())));
        l.name = WFText::prepare(f.name, nameFont(), l.inner, lines);
    }
    // The final height decides where the card starts: on a screen of 700 a card of 600 starts at
    // 50, and one of 760 at min(-30, -60) = -60, so its bottom edge meets the screen's.
    cardH += l.name.block.height;
    // Centred; taller than the screen, the answers at the bottom stay.
    l.card = QRectF(size.width() / 2.0 - kCardW / 2, qMin(size.height() / 2.0 - cardH / 2, size.height() - cardH),
                    kCardW, cardH);
    placeRows(l, f, optRow, fieldH, answersH);
    return l;
}

void CheckIn::relayout() {
    // Facts come first, since the layout is made from them. Painting reads both, as the emoji is
    // taken from facts_.
    facts_ = facts();
    layout_ = layout(facts_, size());
    buttons_.set(layout_.buttons);
    if (note_->geometry() != layout_.edit) note_->setGeometry(layout_.edit);
    update();
}

void CheckIn::resizeEvent(QResizeEvent *) { relayout(); }

void CheckIn::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is the ground for the rest, so it goes first. The line edit is a child widget and
    // paints itself on top, with a clear background that lets the painted field show.
    paintCard(p);
    paintOptions(p);
    paintField(p);
    for (const Answer &a : layout_.answers) BigButton::paint(p, a.rect, a.style);
    paintFooter(p);
    buttons_.paintFocus(p);
}

void CheckIn::paintCard(QPainter &p) const {
    const Layout &l = layout_;
    QPainterPath cardPath;
    cardPath.addRoundedRect(l.card, 28, 28);
    // The shadow comes before the fill, which covers the part of it that lies under the card.
    WFGlow::paint(p, QStringLiteral("checkin-card"), cardPath, WFTheme::alpha(Qt::black, 0.4), 30, QPointF(0, 12));
    p.fillPath(cardPath, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(l.card)), 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so the line stays inside the card's edge; the radius
    // shrinks with it.
    p.drawRoundedRect(l.card.adjusted(0.5, 0.5, -0.5, -0.5), 27.5, 27.5);
    WFMedallion::Look look;
    look.size = 78;
    look.emoji = facts_.emoji;
    WFMedallion::paint(p, l.medal, look);
    WFText::draw(p, l.kickerAt, 0, l.kicker, WFTheme::mint);
    WFText::draw(p, l.nameAt, l.inner, l.name, WFTheme::ink, Qt::AlignHCenter);
    WFText::draw(p, l.subAt, l.inner, l.sub, WFTheme::inkMuted, Qt::AlignHCenter);
}

void CheckIn::paintOptions(QPainter &p) const {
    // layout() measures options for a chore alone, so this leaves out the label above them too.
    if (layout_.options.isEmpty()) return;
    WFText::draw(p, layout_.pickLabelAt, 0, layout_.pickLabel, WFTheme::inkMuted);
    for (const Option &o : layout_.options) {
        const QRectF &r = o.rect;
        QPainterPath cap;
        cap.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(cap, o.selected ? WFTheme::alpha(o.colour, 0.22) : WFTheme::white(0.06));
        p.setPen(QPen(o.selected ? o.colour : WFTheme::white(0.11), 1.3));
        p.setBrush(Qt::NoBrush);
        // Half of the pen's 1.3, so the outline stays within the area that takes the press.
        const QRectF in = r.adjusted(0.65, 0.65, -0.65, -0.65);
        p.drawRoundedRect(in, in.height() / 2, in.height() / 2);
        WFText::draw(p, QPointF(r.left() + 20, r.center().y() - o.emoji.block.height / 2), 0, o.emoji, WFTheme::ink);
        WFText::draw(p, QPointF(r.left() + 20 + o.emoji.block.width + 7, r.center().y() - o.label.block.height / 2), 0,
                     o.label, o.selected ? o.colour : WFTheme::ink);
    }
}

void CheckIn::paintField(QPainter &p) const {
    const QRectF &field = layout_.field;
    QPainterPath fp;
    fp.addRoundedRect(field, 14, 14);
    p.fillPath(fp, WFTheme::white(0.05));
    p.setPen(QPen(WFTheme::white(0.1), 1));
    p.drawRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
    WFSymbol::draw(p, QStringLiteral("pencil.line"), layout_.fieldSymbol, 14, WFTheme::inkMuted);
}

void CheckIn::paintFooter(QPainter &p) const {
    const Layout &l = layout_;
    // Without a to-do in focus the counts are plain text, and the pill's box and star were not
    // placed.
    if (!l.footerPill) {
        WFText::draw(p, l.footerAt, 0, l.footer, WFTheme::inkMuted);
        return;
    }
    const QRectF &pill = l.footerBox;
    const qreal r = pill.height() / 2;
    QPainterPath cap;
    cap.addRoundedRect(pill, r, r);
    p.fillPath(cap, WFTheme::alpha(WFTheme::amber, 0.1));
    p.setPen(QPen(WFTheme::alpha(WFTheme::amber, 0.28), 1));
    // Cleared so that the outline is not filled with a brush left over from earlier painting.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    WFSymbol::draw(p, QStringLiteral("star.fill"), l.footerSymbol, 11, WFTheme::amber);
    WFText::draw(p, l.footerAt, 0, l.footer, WFTheme::ink);
}
