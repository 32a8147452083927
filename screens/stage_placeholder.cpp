/*
 * Paints a centred title, a fixed note and a row of buttons chosen from the brain's peek, stage
 * and day-off reason, and turns clicks on those buttons into controller calls. Each paint reads
 * the state again and rebuilds the click regions along with the picture, so what can be pressed
 * matches what was last drawn. The mouse handlers only pass positions to those regions; a change
 * in the brain reaches them through the next paint.
 */
#include "screens/stage_placeholder.h"

#include "app/app_actions.h"
#include "model/brain.h"
#include "screens/kit/big_button.h"
#include "screens/kit/fonts.h"
#include "screens/kit/text.h"
#include "screens/kit/theme.h"

#include <QMouseEvent>
#include <QPainter>

StagePlaceholder::StagePlaceholder(const Brain &b, AppActions &app, QWidget *parent)
    : QWidget(parent), b_(b), app_(app) {
    setAttribute(Qt::WA_TranslucentBackground);
    // All three feed the title or the buttons. update() only schedules a paint, so signals
    // arriving together cost one repaint.
    for (auto signal : {&Brain::stageChanged, &Brain::peekChanged, &Brain::dayOffReasonChanged})
        connect(&b_, signal, this, [this] { update(); });
}

void StagePlaceholder::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void StagePlaceholder::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

void StagePlaceholder::paintEvent(QPaintEvent *) {
    struct Way {
        QString title, icon, region;
        bool prominent;
        std::function<void()> action;
    };
    QString title;
    QList<Way> ways;
    // A peek wins over the stage, whatever the stage is. A stage with no branch here leaves the
    // title empty; every branch that sets a title also adds a button.
    if (b_.peek()) {
        title = *b_.peek() == MorningPeek::preview ? QStringLiteral("Tomorrow's morning check-in")
                                                   : QStringLiteral("Morning check-in");
        ways << Way{QStringLiteral("Close"), QStringLiteral("checkmark"), QStringLiteral("closePeek"), true,
                    [this] { app_.closePeek(); }};
    } else if (b_.stage() == Stage::morning) {
        title = QStringLiteral("Morning check-in");
        ways << Way{QStringLiteral("Start Workday"), QStringLiteral("arrow.right"), QStringLiteral("morningPassed"),
                    true, [this] { app_.morningPassed(); }};
    } else if (b_.stage() == Stage::dayOff) {
        title = b_.dayOffReason().isReset() ? QStringLiteral("Reset day") : QStringLiteral("Day off");
        ways << Way{QStringLiteral("Close"), QStringLiteral("checkmark"), QStringLiteral("closeDay"), true,
                    [this] { app_.closeDay(); }};
    } else if (b_.stage() == Stage::evening) {
        title = QStringLiteral("Evening");
        ways << Way{QStringLiteral("Close Up for Tonight"), QStringLiteral("checkmark"),
                    QStringLiteral("sendToPhoneAndCloseUp"), true, [this] { app_.sendToPhoneAndCloseUp(); }};
        ways << Way{QStringLiteral("10 Minutes"), QStringLiteral("clock"), QStringLiteral("eveningUnlock"), false,
                    [this] { app_.eveningUnlock(); }};
    }
    // Cleared before the early return, so a stage that draws nothing keeps no clickable leftovers
    // from the paint before.
    regions_.clear();
    if (title.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont tf = WFFont::rounded(34, WFFont::Black);
    const QString sub = QStringLiteral("This screen is not built yet.");
    const QFont sf = WFFont::rounded(16);
    const WFText::Block tb = WFText::measure(title, tf), sb = WFText::measure(sub, sf);
    QList<BigButtonStyle> styles;
    QList<QSizeF> sizes;
    double rowW = 0, rowH = 0;
    for (const Way &w : ways) {
        BigButtonStyle s;
        s.title = w.title;
        s.icon = w.icon;
        s.prominent = w.prominent;
        styles << s;
        const QSizeF sz = BigButton::capsuleSize(s);
        sizes << sz;
        rowW += sz.width();
        rowH = qMax(rowH, sz.height());
    }
    // One gap fewer than buttons: widths 200 and 150 give 200 + 150 + 14 = 364, which in a widget
    // 1000 wide starts at x = 318 and ends at 682.
    rowW += 14 * (ways.size() - 1);
    const double total = tb.height + 8 + sb.height + 28 + rowH;
    double y = height() / 2.0 - total / 2;
    WFText::draw(p, QPointF(width() / 2.0 - tb.width / 2, y), 0, title, tf, WFTheme::ink);
    y += tb.height + 8;
    WFText::draw(p, QPointF(width() / 2.0 - sb.width / 2, y), 0, sub, sf, WFTheme::inkMuted);
    y += sb.height + 28;
    double x = width() / 2.0 - rowW / 2;
    for (int i = 0; i < ways.size(); ++i) {
        const QSizeF sz = sizes[i];
        const QRectF r(x, y + (rowH - sz.height()) / 2, sz.width(), sz.height());
        BigButton::paint(p, r, styles[i]);
        // The action captures only the widget, not the locals of this paint, so it can run after
        // the paint has returned.
        regions_.add(ways[i].region, r, ways[i].action);
        x += sz.width() + 14;
    }
}
