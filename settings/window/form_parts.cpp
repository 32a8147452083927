#include "settings/window/form_parts.h"

#include "kit/theme.h"
#include "model/colors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace FormParts {

namespace {
const char *const kTone = "wfTone";

// Scrolls a form to the field that takes the focus from the keyboard, however it came
// there: the scroll area itself follows only Tab pressed inside it, not the focus coming
// in from the tab bar, going back from the page's first field or sent by a shortcut. A
// field clicked keeps its place: scrolling it under the pointer between the press and the
// release would lose the click. The focus given back with the window or after a popup
// stays where the user left the form.
class KeyboardFocusFollower final : public QObject {
public:
    explicit KeyboardFocusFollower(QScrollArea *scroll) : QObject(scroll), scroll_(scroll) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            return false;
        auto *field = static_cast<QWidget *>(watched);
        if (scroll_->widget() && scroll_->widget()->isAncestorOf(field)) scroll_->ensureWidgetVisible(field);
        return false;
    }

private:
    QScrollArea *scroll_;
};
}  // namespace

QVBoxLayout *form(QWidget *tab) {
    auto *outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // no stop of its own for Tab
    new KeyboardFocusFollower(scroll);
    auto *column = new QWidget(scroll);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    scroll->setWidget(column);
    outer->addWidget(scroll);
    return layout;
}

QVBoxLayout *section(QVBoxLayout *form, const QString &title) {
    auto *box = new QGroupBox(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));  // no mnemonic
    auto *body = new QVBoxLayout(box);
    body->setSpacing(8);
    form->addWidget(box);
    return body;
}

QLabel *line(const QString &text, Tone tone, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTone(label, tone);
    return label;
}

void setTone(QLabel *label, Tone tone) {
    label->setProperty(kTone, int(tone));
    QPalette p;  // only the text colour set, the rest from the parent
    QColor colour;
    switch (tone) {
        case Tone::primary:
            label->setPalette(QPalette());  // an empty palette: the parent's colours
            return;
        case Tone::secondary:
            colour = QColor::fromRgbF(0.6f, 0.6f, 0.63f);
            break;
        case Tone::accent:
            colour = fromModel(WFColors::accent);
            break;
        case Tone::warm:
            colour = fromModel(WFColors::warm);
            break;
    }
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

Tone toneOf(const QLabel *label) { return Tone(label->property(kTone).toInt()); }

void setSize(QLabel *label, Size size) {
    QFont font = label->font();
    const double body = QApplication::font().pointSizeF();
    switch (size) {
        case Size::body:
            font.setPointSizeF(body);
            break;
        case Size::callout:
            font.setPointSizeF(body * 12.0 / 13.0);
            break;
        case Size::caption:
            font.setPointSizeF(body * 0.85);
            break;
    }
    label->setFont(font);
}

QLabel *plain(const QString &text) {
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

void showInt(QSpinBox *box, qint64 v, int lo, int hi) {
    const int shown = int(std::clamp<qint64>(v, INT_MIN / 2, INT_MAX / 2));
    QSignalBlocker block(box);
    box->setRange(std::min(lo, shown), std::max(hi, shown));
    box->setValue(shown);
}

}  // namespace FormParts
