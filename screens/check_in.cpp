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
const QList<Option> &options() {
    static const QList<Option> list = {
        {1, QStringLiteral("✨"), QStringLiteral("Spotless"), WFTheme::mint},
        {2, QStringLiteral("👌"), QStringLiteral("Normal"), WFTheme::amber},
        {3, QStringLiteral("🔥"), QStringLiteral("Rough"), WFTheme::coral},
    };
    return list;
}
const double kCardW = 680, kPad = 36, kSpacing = 22, kFieldW = 580, kMargin = 24;
}  // namespace

CheckIn::CheckIn(const Brain &b, AppActions &app, QWidget *parent) : QWidget(parent), b_(b), app_(app) {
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
    connect(note_, &QLineEdit::textEdited, this, [this](const QString &t) { app_.dayEditor().editNote(t); });
    connect(&b_, &Brain::noteChanged, this, [this] { noteChanged(); });
    // The card reads the break, the room state, the day's records (the counts and the
    // day's lock) and the to-dos.
    for (auto signal : {&Brain::actChanged, &Brain::messChanged, &Brain::historyChanged, &Brain::todosChanged})
        connect(&b_, signal, this, [this] { update(); });
    noteChanged();
}

void CheckIn::noteChanged() {
    // Only replace the field's text when the model holds something else, so typing keeps
    // its cursor and focus.
    if (note_->text() != b_.note()) note_->setText(b_.note());
}

bool CheckIn::chore() const { return b_.act() && b_.act()->isChore(); }

qint64 CheckIn::selectedMess() const { return b_.mess().value_or(2); }

void CheckIn::didIt() {
    if (chore() && !b_.mess()) app_.dayEditor().rateMess(2);
    app_.finishBreak(true);
}

void CheckIn::skipped() { app_.finishBreak(false); }

void CheckIn::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void CheckIn::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

void CheckIn::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    regions_.clear();
    const auto &act = b_.act();
    const bool isChore = chore();
    const bool locked = b_.lock().has_value();
    const auto focus = b_.topFocusTodo();
    const double inner = kCardW - 2 * kPad;

    // Measure.
    const double medal = 78 * 1.45;
    const QFont kickerFont = WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), 1.5);
    const QString name = act ? act->name : QStringLiteral("Break complete");
    const QFont nameFont = WFFont::rounded(40, WFFont::Black);
    const QString sub = QStringLiteral("Log your break honestly \u2014 1 tap gets you right back in flow.");
    const QFont subFont = WFFont::rounded(16);
    const WFText::Block kb = WFText::measure(QStringLiteral("WELCOME BACK"), kickerFont);
    WFText::Block nb = WFText::measure(name, nameFont, inner);
    const WFText::Block sb = WFText::measure(sub, subFont, inner);

    const QFont pickLabelFont = WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2);
    const QString pickLabel = QStringLiteral("HOW WAS THE ROOM STARTING OUT?");
    const QFont optFont = WFFont::rounded(15, WFFont::Bold);
    struct OptionLayout {
        QFont emojiFont;
        WFText::Block emoji, label;
        QSizeF size;
    };
    // The room-state row, laid out once and only for a chore.
    WFText::Block plb;
    QList<OptionLayout> optLayouts;
    double optRowW = 0, optRowH = 0;
    if (isChore) {
        plb = WFText::measure(pickLabel, pickLabelFont);
        for (const Option &o : options()) {
            OptionLayout l;
            l.emojiFont = WFFont::emojiText(o.emoji, 15);
            l.emoji = WFText::measure(o.emoji, l.emojiFont);
            l.label = WFText::measure(o.label, optFont);
            l.size =
                QSizeF(20 + l.emoji.width + 7 + l.label.width + 20, 11 + qMax(l.emoji.height, l.label.height) + 11);
            optRowW += l.size.width();
            optRowH = qMax(optRowH, l.size.height());
            optLayouts << l;
        }
        optRowW += 10 * (options().size() - 1);
    }
    const double pickerH = plb.height + 9 + optRowH;

    const QFont fieldFont = WFFont::rounded(15);
    const double fieldH = 13 + QFontMetricsF(fieldFont).height() + 13;

    BigButtonStyle did{locked ? QStringLiteral("Did It \u00b7 Finish") : QStringLiteral("Did It \u00b7 Start Work"),
                       QStringLiteral("checkmark"), WFTheme::mint, true, false};
    BigButtonStyle skip{locked ? QStringLiteral("Skipped") : QStringLiteral("Skipped \u00b7 Start Work"),
                        QStringLiteral("arrow.right"), WFTheme::mint, false, false};
    const QSizeF ds = BigButton::capsuleSize(did), ss = BigButton::capsuleSize(skip);
    const double answersH = qMax(ds.height(), ss.height());

    QString footer;
    QFont footerFont;
    double footerH;
    if (focus) {
        footer = QStringLiteral("Returning to: ") + focus->title;
        footerFont = WFFont::rounded(13.5, WFFont::Semibold);
        footerH = 9 + QFontMetricsF(footerFont).height() + 9;
    } else {
        footer = QStringLiteral("%1 completed today \u00b7 %2🔥 streak").arg(b_.didCount()).arg(b_.streak());
        footerFont = WFFont::rounded(13, WFFont::Medium);
        footerH = QFontMetricsF(footerFont).height();
    }

    QList<double> heights{medal, kb.height + 6 + 6 + sb.height};
    if (isChore) heights << pickerH;
    heights << fieldH << answersH << footerH;
    double cardH = 2 * kPad + kSpacing * (heights.size() - 1);
    for (double h : heights) cardH += h;
    // The card fits the screen with a margin, so that the answers stay whole on screen: a
    // long name gives up lines (down to one, elided) when it does not.
    const double over = cardH + nb.height - (height() - 2 * kMargin);
    int nameLines = 0;
    if (over > 0 && nb.lines > 1) {
        nameLines = qMax(1, nb.lines - int(std::ceil(over / QFontMetricsF(nameFont).height())));
        nb = WFText::measure(name, nameFont, inner, nameLines);
    }
    cardH += nb.height;

    // Centred; taller than the screen, the answers at the bottom stay.
    const QRectF card(width() / 2.0 - kCardW / 2, qMin(height() / 2.0 - cardH / 2, height() - cardH), kCardW, cardH);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 28, 28);
    WFGlow::paint(p, QStringLiteral("checkin-card"), cardPath, WFTheme::alpha(Qt::black, 0.4), 30, QPointF(0, 12));
    p.fillPath(cardPath, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 27.5, 27.5);

    const double cx = card.center().x();
    const double left = card.left() + kPad;
    double y = card.top() + kPad;
    // 1. Medallion.
    WFMedallion::Look look;
    look.size = 78;
    look.emoji = act ? act->emoji : QStringLiteral("✨");
    WFMedallion::paint(p, QPointF(cx, y + medal / 2), look);
    y += medal + kSpacing;
    // 2. Texts.
    WFText::draw(p, QPointF(cx - kb.width / 2, y), 0, QStringLiteral("WELCOME BACK"), kickerFont, WFTheme::mint);
    y += kb.height + 6;
    WFText::draw(p, QPointF(left, y), inner, name, nameFont, WFTheme::ink, Qt::AlignHCenter, nameLines);
    y += nb.height + 6;
    WFText::draw(p, QPointF(left, y), inner, sub, subFont, WFTheme::inkMuted, Qt::AlignHCenter);
    y += sb.height + kSpacing;
    // 3. Room state.
    if (isChore) {
        WFText::draw(p, QPointF(cx - plb.width / 2, y), 0, pickLabel, pickLabelFont, WFTheme::inkMuted);
        y += plb.height + 9;
        double x = cx - optRowW / 2;
        const qint64 selected = selectedMess();
        for (int i = 0; i < options().size(); ++i) {
            const Option &o = options()[i];
            const OptionLayout &l = optLayouts[i];
            const QRectF r(x, y + (optRowH - l.size.height()) / 2, l.size.width(), l.size.height());
            const bool on = o.value == selected;
            QPainterPath cap;
            cap.addRoundedRect(r, r.height() / 2, r.height() / 2);
            p.fillPath(cap, on ? WFTheme::alpha(o.colour, 0.22) : WFTheme::white(0.06));
            p.setPen(QPen(on ? o.colour : WFTheme::white(0.11), 1.3));
            p.setBrush(Qt::NoBrush);
            const QRectF in = r.adjusted(0.65, 0.65, -0.65, -0.65);
            p.drawRoundedRect(in, in.height() / 2, in.height() / 2);
            WFText::draw(p, QPointF(r.left() + 20, r.center().y() - l.emoji.height / 2), 0, o.emoji, l.emojiFont,
                         WFTheme::ink);
            WFText::draw(p, QPointF(r.left() + 20 + l.emoji.width + 7, r.center().y() - l.label.height / 2), 0, o.label,
                         optFont, on ? o.colour : WFTheme::ink);
            const qint64 value = o.value;
            regions_.add(QStringLiteral("mess%1").arg(value), r, [this, value] { app_.dayEditor().rateMess(value); });
            x += r.width() + 10;
        }
        y += optRowH + kSpacing;
    }
    // 4. Note field.
    {
        const QRectF field(cx - kFieldW / 2, y, kFieldW, fieldH);
        QPainterPath fp;
        fp.addRoundedRect(field, 14, 14);
        p.fillPath(fp, WFTheme::white(0.05));
        p.setPen(QPen(WFTheme::white(0.1), 1));
        p.drawRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
        const QString sym = QStringLiteral("pencil.line");
        const QSizeF ic = WFSymbol::extent(sym, 14);
        WFSymbol::draw(p, sym, QPointF(field.left() + 16 + ic.width() / 2, field.center().y()), 14, WFTheme::inkMuted);
        const QRect editRect(qRound(field.left() + 16 + ic.width() + 10), qRound(field.top() + 13) - 2,
                             qRound(field.width() - 32 - ic.width() - 10), qRound(fieldH - 26) + 4);
        if (note_->geometry() != editRect) note_->setGeometry(editRect);
        y += fieldH + kSpacing;
    }
    // 5. Answers.
    {
        const double rowW = ds.width() + 14 + ss.width();
        const QRectF dr(cx - rowW / 2, y + (answersH - ds.height()) / 2, ds.width(), ds.height());
        const QRectF sr(dr.right() + 14, y + (answersH - ss.height()) / 2, ss.width(), ss.height());
        BigButton::paint(p, dr, did);
        BigButton::paint(p, sr, skip);
        regions_.add(QStringLiteral("didIt"), dr, [this] { didIt(); });
        regions_.add(QStringLiteral("skipped"), sr, [this] { skipped(); });
        y += answersH + kSpacing;
    }
    // 6. Footer.
    if (focus) {
        const QString sym = QStringLiteral("star.fill");
        const QSizeF ic = WFSymbol::extent(sym, 11);
        const double tw = qMin(WFText::measure(footer, footerFont).width, inner - 32 - ic.width() - 8);
        const double w = 16 + ic.width() + 8 + tw + 16;
        const QRectF pill(cx - w / 2, y, w, footerH);
        QPainterPath cap;
        cap.addRoundedRect(pill, footerH / 2, footerH / 2);
        p.fillPath(cap, WFTheme::alpha(WFTheme::amber, 0.1));
        p.setPen(QPen(WFTheme::alpha(WFTheme::amber, 0.28), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), footerH / 2 - 0.5, footerH / 2 - 0.5);
        WFSymbol::draw(p, sym, QPointF(pill.left() + 16 + ic.width() / 2, pill.center().y()), 11, WFTheme::amber);
        WFText::draw(p, QPointF(pill.left() + 16 + ic.width() + 8, pill.top() + 9), tw, footer, footerFont,
                     WFTheme::ink, Qt::AlignLeft, 1);
    } else {
        const WFText::Block fb = WFText::measure(footer, footerFont);
        WFText::draw(p, QPointF(cx - fb.width / 2, y), 0, footer, footerFont, WFTheme::inkMuted);
    }
}
