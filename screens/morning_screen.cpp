#include "screens/morning_screen.h"

#include "ports/app_actions.h"
#include "engine/clock_text.h"
#include "engine/sun.h"
#include "model/brain.h"
#include "screens/morning_figures.h"
#include "screens/overlay_view.h"
#include "kit/big_button.h"
#include "kit/check_circle.h"
#include "kit/checklist_toggle.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/hold_to_unlock.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"
#include "brief_reader/briefing_view.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>

namespace {
const qreal kPad = 28, kSpacing = 18, kRowSpacing = 7, kOuterH = 40, kOuterV = 32, kGap = 32;
const qreal kMedallion = 58;

QFont kickerFont() { return WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), 1.4); }
QFont titleFont() { return WFFont::rounded(34, WFFont::Black); }
QFont subFont() { return WFFont::rounded(13.5); }
QFont countFont() { return WFFont::rounded(12, WFFont::Bold); }
QFont percentFont() { return WFFont::rounded(12, WFFont::Black); }
QFont itemFont() { return WFFont::rounded(16, WFFont::Semibold); }
QFont focusFont() { return WFFont::rounded(13, WFFont::Semibold); }
QFont fieldFont() { return WFFont::rounded(13, WFFont::Medium); }

const QString kKicker = QStringLiteral("MORNING RITUAL");
const QString kTitle = QStringLiteral("Good morning.");
const QString kSub = QStringLiteral("Before the agents take the wheel \u2014 check off what's true.");

qreal rowHeight() { return 11 + qMax<qreal>(22, QFontMetricsF(itemFont()).height()) + 11; }
qreal focusHeight() { return 10 + qMax(QFontMetricsF(fieldFont()).height(), QFontMetricsF(focusFont()).height()) + 10; }
}  // namespace

MorningScreen::MorningScreen(const Brain &b, AppActions &app, const Clock &clock, OverlayView &overlay, QWidget *parent)
    : QWidget(parent), b_(b), app_(app), clock_(clock), overlay_(overlay) {
    setAttribute(Qt::WA_TranslucentBackground);
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Set your #1 focus for today (optional)\u2026"));
    field_->setFont(fieldFont());
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, WFTheme::ink);
    pal.setColor(QPalette::PlaceholderText, WFTheme::alpha(WFTheme::inkMuted, 0.7));
    field_->setPalette(pal);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &t) { overlay_.focusDraft = t; });
    connect(field_, &QLineEdit::returnPressed, this, [this] { commitDraftFocusIfNeeded(); });
    hold_ = new HoldToUnlock(
        clock_, [this] { footer(&AppActions::morningPassed); }, QStringLiteral("Skip for now \u00b7 hold 3s"), this);
    hold_->hide();
    brief_ = new BriefingView(clock_, overlay_.linkOpener(), this);
    // What the card reads; the brief's inputs also feed the brief card.
    for (auto signal : {&Brain::checksChanged, &Brain::catalogChanged, &Brain::todosChanged, &Brain::peekChanged,
                        &Brain::historyChanged, &Brain::householdChanged})
        connect(&b_, signal, this, [this] { update(); });
    for (auto signal :
         {&Brain::briefingChanged, &Brain::briefRunningChanged, &Brain::briefStatusChanged, &Brain::briefMsgChanged,
          &Brain::historyChanged, &Brain::householdChanged, &Brain::catalogChanged})
        connect(&b_, signal, this, [this] { refreshBrief(); });
    refreshBrief();
}

MorningScreen::~MorningScreen() = default;

void MorningScreen::draftChanged() {
    // Only replace the field's text when the draft holds something else, so typing keeps
    // its cursor and focus.
    if (field_->text() != overlay_.focusDraft) field_->setText(overlay_.focusDraft);
}

void MorningScreen::commitDraftFocusIfNeeded() {
    // A preview saves nothing: the draft waits in the field.
    if (b_.peek() == MorningPeek::preview) return;
    const QString title = overlay_.focusDraft.trimmed();
    if (title.isEmpty()) return;
    app_.dayEditor().addTodo(title, true);
    overlay_.focusDraft.clear();
    draftChanged();
}

void MorningScreen::footer(void (AppActions::*action)()) {
    commitDraftFocusIfNeeded();
    (app_.*action)();
}

QString MorningScreen::briefEmpty() const {
    return Morning::briefEmpty(app_.briefScript().has_value(), b_.briefStatus());
}

void MorningScreen::showEvent(QShowEvent *) {
    if (!b_.briefing()) app_.dayEditor().loadBriefing();
    draftChanged();
    refreshBrief();
}

void MorningScreen::refreshBrief() {
    const QDateTime now = clock_.now();
    const Cal cal = Cal::current();
    const bool script = app_.briefScript().has_value();
    const bool writing = b_.briefRunning();
    BriefingInputs in;
    in.text = b_.briefing();
    in.writing = writing;
    in.empty = briefEmpty();
    in.maxHeight = 740;
    in.editionLabel = QStringLiteral("MORNING EDITION");
    in.daylightSummary = sunWindowText(Engine::sunOnHouse(now, b_.catalog(), cal), cal.startOfDay(now), cal, QLocale());
    for (const DayEvent &e : app_.eventsToday(0))
        in.fallbackEvents << QHash<QString, QString>{{QStringLiteral("title"), e.title},
                                                     {QStringLiteral("calendar"), e.calendar},
                                                     {QStringLiteral("mine"), e.mine},
                                                     {QStringLiteral("when"), e.when}};
    in.fallbackBreakSummary = Morning::breakSummary(b_.didCount());
    in.fallbackRoomCue = Morning::roomCue(b_.houseStats());
    if (script && !writing) in.onRefresh = [this] { app_.rewriteBriefing(); };
    if (!script) {
        in.onCopyPrompt = [this] { app_.copyBriefRequest(); };
        in.onPaste = [this] { app_.pasteBrief(); };
    }
    in.statusBanner = b_.briefMsg();
    brief_->setInputs(in);
}

qreal MorningScreen::briefCardWidth() const {
    // The brief card takes what is left of the width, up to its own.
    return qBound<qreal>(0, width() - 2 * kOuterH - cardWidth - kGap, briefWidth);
}

qreal MorningScreen::cardLeft() const {
    const qreal briefW = briefCardWidth();
    const qreal rowW = cardWidth + (briefW > 0 ? kGap + briefW : 0);
    return qMax(kOuterH, (width() - rowW) / 2);
}

void MorningScreen::placeBrief() {
    const qreal briefW = briefCardWidth();
    const qreal briefH = qMax<qreal>(0, qMin<qreal>(740, height() - 2 * kOuterV));
    const QRect r =
        QRect(qRound(cardLeft() + cardWidth + kGap), qRound((height() - briefH) / 2), qRound(briefW), qRound(briefH))
            .marginsAdded(BriefingView::shadowMargins());
    brief_->setVisible(briefW >= 320);
    if (brief_->geometry() != r) brief_->setGeometry(r);
}

void MorningScreen::resizeEvent(QResizeEvent *) {
    // Placed before the first paint, so an offscreen render finds the card laid out.
    placeBrief();
    update();
}
void MorningScreen::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void MorningScreen::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

void MorningScreen::wheelEvent(QWheelEvent *e) {
    if (!list_.contains(e->position()) || listContent_ <= list_.height()) return QWidget::wheelEvent(e);
    const qreal delta = e->pixelDelta().isNull() ? e->angleDelta().y() / 120.0 * 40 : e->pixelDelta().y();
    scroll_ = qBound<qreal>(0, scroll_ - delta, listContent_ - list_.height());
    update();
    e->accept();
}

void MorningScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    regions_.clear();
    const QStringList checklist = b_.checklist();
    const QSet<int> checks = b_.checks();
    const Morning::Progress prog = Morning::progress(checklist, checks);
    const auto peek = b_.peek();
    const auto focus = b_.topFocusTodo();
    const qreal inner = cardWidth - 2 * kPad;

    // Measure: header, progress, list, focus entry, footer.
    const qreal medal = kMedallion * 1.45;
    const qreal textX = medal + 14;
    const qreal textW = inner - textX;
    const WFText::Block kb = WFText::measure(kKicker, kickerFont());
    const WFText::Block tb = WFText::measure(kTitle, titleFont(), textW);
    const WFText::Block sb = WFText::measure(kSub, subFont(), textW);
    const qreal textsH = kb.height + 3 + tb.height + 3 + sb.height;
    const qreal headerH = qMax(medal, textsH);
    const QString count = Morning::countText(prog);
    const QString percent = QString::number(prog.percent) + QLatin1Char('%');
    const qreal lineH = qMax(QFontMetricsF(countFont()).height(), QFontMetricsF(percentFont()).height());
    const qreal progressH = lineH + 6 + 6;
    listContent_ = checklist.isEmpty() ? 0 : checklist.size() * rowHeight() + (checklist.size() - 1) * kRowSpacing;
    const qreal focusH = focusHeight();

    // Footer row.
    const Morning::Footer kind = Morning::footer(peek, prog.left);
    BigButtonStyle main, laptop;
    QString status;
    QFont statusFont;
    QColor statusColor;
    if (kind == Morning::Footer::peek) {
        main = {Morning::peekButtonTitle(*peek), QStringLiteral("checkmark"), WFTheme::mint, true, false};
        status = Morning::peekStatus(*peek, prog.left);
        const bool preview = *peek == MorningPeek::preview;
        statusFont = preview ? WFFont::rounded(12.5) : WFFont::rounded(13, WFFont::Semibold);
        statusColor = preview ? WFTheme::inkMuted : WFTheme::amber;
    } else if (kind == Morning::Footer::startWorkday) {
        main = {QStringLiteral("Start Workday"), QStringLiteral("arrow.right"), WFTheme::mint, true, false};
    } else {
        laptop = {QStringLiteral("Need Laptop 5m"), QStringLiteral("laptopcomputer"), WFTheme::mint, false, true};
    }
    const qreal footerH = kind == Morning::Footer::needLaptopOrSkip
                              ? qMax(BigButton::capsuleSize(laptop).height(), HoldToUnlock::height)
                              : BigButton::capsuleSize(main).height();

    // The list gives up height first when the card does not fit the screen; it scrolls.
    const qreal fixedH = 2 * kPad + headerH + progressH + focusH + footerH + 4 * kSpacing;
    const qreal room = height() - 2 * kOuterV - fixedH;
    const qreal listH =
        qMax<qreal>(qMin(rowHeight(), listContent_), std::min({checklistMaxHeight, listContent_, room}));
    scroll_ = qBound<qreal>(0, scroll_, qMax<qreal>(0, listContent_ - listH));
    const qreal cardH = fixedH + listH;

    const qreal top = cardH <= height() - 16 ? (height() - cardH) / 2 : height() - 8 - cardH;
    card_ = QRectF(cardLeft(), top, cardWidth, cardH);
    placeBrief();

    // The card.
    QPainterPath cardPath;
    cardPath.addRoundedRect(card_, 24, 24);
    WFGlow::paint(p, QStringLiteral("morning-card"), cardPath, WFTheme::alpha(Qt::black, 0.35), 26, QPointF(0, 10));
    p.fillPath(cardPath, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card_)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card_.adjusted(0.5, 0.5, -0.5, -0.5), 23.5, 23.5);

    const qreal x0 = card_.left() + kPad;
    qreal y = card_.top() + kPad;
    // 1. Header.
    {
        WFMedallion::Look look;
        look.symbol = QStringLiteral("sun.horizon.fill");
        look.tint = WFTheme::amber;
        look.size = kMedallion;
        WFMedallion::paint(p, QPointF(x0 + medal / 2, y + headerH / 2), look);
        qreal ty = y + (headerH - textsH) / 2;
        WFText::draw(p, QPointF(x0 + textX, ty), 0, kKicker, kickerFont(), WFTheme::amber);
        ty += kb.height + 3;
        WFText::draw(p, QPointF(x0 + textX, ty), textW, kTitle, titleFont(), WFTheme::ink);
        ty += tb.height + 3;
        WFText::draw(p, QPointF(x0 + textX, ty), textW, kSub, subFont(), WFTheme::inkMuted);
        y += headerH + kSpacing;
    }
    // 2. Progress.
    {
        const QColor countColor = prog.allSet() ? WFTheme::mint : WFTheme::inkMuted;
        const QColor percentColor = prog.allSet() ? WFTheme::mint : WFTheme::amber;
        const WFText::Block cb = WFText::measure(count, countFont());
        WFText::draw(p, QPointF(x0, y + (lineH - cb.height) / 2), 0, count, countFont(), countColor);
        const qreal pw = WFText::tabularWidth(percent, percentFont());
        WFText::drawTabular(p, QPointF(x0 + inner - pw, y + (lineH - QFontMetricsF(percentFont()).height()) / 2),
                            percent, percentFont(), percentColor);
        const QRectF bar(x0, y + lineH + 6, inner, 6);
        QPainterPath track;
        track.addRoundedRect(bar, 3, 3);
        p.fillPath(track, WFTheme::white(0.08));
        const QRectF fill(bar.left(), bar.top(), qMax<qreal>(6, prog.fraction * bar.width()), bar.height());
        QLinearGradient g(bar.topLeft(), bar.topRight());
        g.setColorAt(0, WFTheme::amber);
        g.setColorAt(1, WFTheme::mint);
        QPainterPath fp;
        fp.addRoundedRect(fill, 3, 3);
        p.fillPath(fp, g);
        y += progressH + kSpacing;
    }
    // 3. Checklist, clipped to its viewport and scrolled.
    {
        list_ = QRectF(x0, y, inner, listH);
        p.save();
        p.setClipRect(list_.adjusted(-2, 0, 2, 0));
        qreal ry = y - scroll_;
        const qreal rh = rowHeight();
        for (int i = 0; i < checklist.size(); ++i, ry += rh + kRowSpacing) {
            const QRectF row(x0, ry, inner, rh);
            if (row.bottom() < list_.top() || row.top() > list_.bottom()) continue;
            const bool ticked = checks.contains(i);
            QPainterPath shape;
            shape.addRoundedRect(row, 13, 13);
            p.fillPath(shape, ticked ? WFTheme::alpha(WFTheme::mint, 0.07) : WFTheme::white(0.04));
            p.setPen(QPen(ticked ? WFTheme::alpha(WFTheme::mint, 0.28) : WFTheme::white(0.07), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), 12.5, 12.5);
            WFCheckCircle::paint(p, QPointF(row.left() + 14 + 11, row.center().y()), {ticked, 22, 1.8, 11});
            const qreal tx = row.left() + 14 + 22 + 12;
            const qreal tw = row.right() - 14 - tx;
            const WFText::Block ib = WFText::measure(checklist[i], itemFont(), tw, 1);
            const QColor ink = ticked ? WFTheme::alpha(WFTheme::inkMuted, 0.68) : WFTheme::ink;
            const QPointF at(tx, row.center().y() - ib.height / 2);
            WFText::draw(p, at, tw, checklist[i], itemFont(), ink, Qt::AlignLeft, 1);
            if (ticked) {
                const qreal sy = row.center().y() + 0.5;
                p.setPen(QPen(WFTheme::alpha(WFTheme::inkMuted, 0.45), 1.2));
                p.drawLine(QPointF(tx, sy), QPointF(tx + qMin(ib.width, tw), sy));
            }
            const QRectF hit = row.intersected(list_);
            regions_.add(QStringLiteral("row%1").arg(i), hit,
                         [this, i, ticked] { WFChecklist::toggle(app_.dayEditor(), b_.checks(), i, ticked); });
        }
        p.restore();
        y += listH + kSpacing;
    }
    // 4. Focus entry.
    {
        const QRectF box(x0, y, inner, focusH);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        p.fillPath(shape, WFTheme::alpha(WFTheme::amber, 0.08));
        p.setPen(QPen(WFTheme::alpha(WFTheme::amber, 0.24), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
        const QString star = QStringLiteral("star.fill");
        const QSizeF ic = WFSymbol::extent(star, 12);
        WFSymbol::draw(p, star, QPointF(box.left() + 13 + ic.width() / 2, box.center().y()), 12, WFTheme::amber);
        const qreal fx = box.left() + 13 + ic.width() + 9;
        const qreal fw = box.right() - 13 - fx;
        if (focus) {
            field_->hide();
            const QString text = QStringLiteral("Top focus: ") + focus->title;
            const WFText::Block fb = WFText::measure(text, focusFont(), fw, 1);
            WFText::draw(p, QPointF(fx, box.center().y() - fb.height / 2), fw, text, focusFont(), WFTheme::ink,
                         Qt::AlignLeft, 1);
        } else {
            const QRect fieldRect(qRound(fx), qRound(box.top() + 6), qRound(fw), qRound(focusH - 12));
            if (field_->geometry() != fieldRect) field_->setGeometry(fieldRect);
            if (!field_->isVisible()) field_->show();
        }
        y += focusH + kSpacing;
    }
    // 5. Footer.
    {
        if (kind == Morning::Footer::needLaptopOrSkip) {
            const QSizeF ls = BigButton::capsuleSize(laptop);
            const QRectF lr(x0, y + (footerH - ls.height()) / 2, ls.width(), ls.height());
            BigButton::paint(p, lr, laptop);
            regions_.add(QStringLiteral("needLaptop"), lr, [this] { footer(&AppActions::lookAway); });
            const QPoint holdPos(qRound(x0 + inner - HoldToUnlock::fullWidth),
                                 qRound(y + (footerH - HoldToUnlock::height) / 2));
            if (hold_->pos() != holdPos) hold_->move(holdPos);
            if (!hold_->isVisible()) hold_->show();
        } else {
            if (hold_->isVisible()) hold_->hide();
            const QSizeF ms = BigButton::capsuleSize(main);
            if (kind == Morning::Footer::startWorkday) {
                const QRectF mr(x0 + (inner - ms.width()) / 2, y, ms.width(), ms.height());
                BigButton::paint(p, mr, main);
                regions_.add(QStringLiteral("startWorkday"), mr, [this] { footer(&AppActions::morningPassed); });
            } else {
                const QRectF mr(x0 + inner - ms.width(), y, ms.width(), ms.height());
                if (!status.isEmpty()) {
                    const qreal sw = mr.left() - 8 - x0;
                    const WFText::Block stb = WFText::measure(status, statusFont, sw, 2);
                    WFText::draw(p, QPointF(x0, y + (footerH - stb.height) / 2), sw, status, statusFont, statusColor,
                                 Qt::AlignLeft, 2);
                }
                BigButton::paint(p, mr, main);
                regions_.add(QStringLiteral("closePeek"), mr, [this] { footer(&AppActions::closePeek); });
            }
        }
    }
}
