/*
 * Gives a widget that paints its own buttons the mouse, keyboard, focus and screen-reader
 * behaviour of real ones. set() takes the current list; an event filter on the host and on
 * included children turns events into clicks, holds and focus moves, and fire() hands the pressed
 * button to the host's callback. Focus, press, hold and accessible interface are kept by button
 * name, so they survive a new layout that keeps the name. The poll timer and the clock drive holds
 * and their fall-back, and the accessible classes read the same list and reading order.
 */
#include "kit/painted_buttons.h"

#include "kit/theme.h"
#include "platform/core/clock.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {
// The clock used when the host passes none; built on first use and shared by the helpers.
const SystemClock &systemClock() {
    static const SystemClock clock;
    return clock;
}

// A negative radius asks for a full capsule: half the shorter side, so 18 for a button of 270 by
// 36.
qreal cornerOf(const PaintedButton &b, const QRectF &r) {
    return b.radius < 0 ? qMin(r.width(), r.height()) / 2 : b.radius;
}

// Tab with Ctrl or Alt is left alone, as those combinations usually belong to tab switching or the
// desktop.
bool isTab(const QKeyEvent *k) {
    return !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
           (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab);
}
// Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift; both count as backwards.
bool forward(const QKeyEvent *k) { return k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier); }
bool isPressKey(int key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }
}  // namespace

// ---- what a screen reader sees ------------------------------------------------------

// One button: a push button with its name, rectangle and, for a click, a press action.
class PaintedButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Keeps the button's name, not a pointer to it, because set() replaces the list. Each query
    // looks the name up again, so the interface turns invalid by itself once the button or the
    // host is gone.
    PaintedButtonAccessible(QWidget *host, const QString &name) : host_(host), name_(name) {}

    bool isValid() const override { return button() != nullptr; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return host_ ? host_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override {
        return host_ ? QAccessible::queryAccessibleInterface(host_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        const PaintedButton *b = button();
        if (!b) return {};
        if (t == QAccessible::Name) return b->accessibleName.isEmpty() ? b->name : b->accessibleName;
        if (t == QAccessible::Description && b->kind == PaintedButton::Kind::hold)
            return QStringLiteral("Hold Space or Enter for %1 seconds").arg(PaintedButtons::holdSeconds);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    // The painted rectangle is in the host's coordinates; screen readers expect the screen's.
    QRect rect() const override {
        const PaintedButton *b = button();
        if (!b) return {};
        const QRect r = b->rect.toAlignedRect();
        return QRect(host_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const PaintedButtons *h = helper();
        if (!h || !button()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // The helper remembers its focused button while the keyboard is elsewhere, so the host's
        // own focus has to be checked too.
        s.focused = host_->hasFocus() && h->focused() == name_;
        s.pressed = h->holding() == name_;
        s.invisible = !host_->isVisible();
        return s;
    }
    // A hold offers no action interface, so a screen reader cannot skip the waiting; its
    // description tells the user which keys to hold instead.
    void *interface_cast(QAccessible::InterfaceType t) override {
        const PaintedButton *b = button();
        if (t == QAccessible::ActionInterface && b && b->kind == PaintedButton::Kind::click)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        const PaintedButton *b = button();
        return b && b->kind == PaintedButton::Kind::click ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &action) override {
        if (action != pressAction()) return;
        if (PaintedButtons *h = helper()) h->click(name_);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    PaintedButtons *helper() const { return host_ ? PaintedButtons::of(host_) : nullptr; }
    const PaintedButton *button() const {
        const PaintedButtons *h = helper();
        return h ? h->find(name_) : nullptr;
    }

    QPointer<QWidget> host_;
    QString name_;
};

// The painted widget: its children are its buttons and focusable children in reading
// order, then its other child widgets.
class PaintedButtonsAccessible : public QAccessibleWidget {
public:
    explicit PaintedButtonsAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Client) {}

    int childCount() const override { return int(entries().size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<Entry> list = entries();
        if (index < 0 || index >= list.size()) return nullptr;
        return interfaceOf(list[index]);
    }
    // Comparing pointers works because interfaceOf() gives back the registered interface for a
    // name as long as one exists.
    int indexOfChild(const QAccessibleInterface *c) const override {
        const QList<Entry> list = entries();
        for (int i = 0; i < list.size(); ++i)
            if (interfaceOf(list[i]) == c) return i;
        return -1;
    }
    // Goes from the last entry to the first, so that where two overlap the later one is found.
    QAccessibleInterface *childAt(int x, int y) const override {
        const QList<Entry> list = entries();
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            QAccessibleInterface *i = interfaceOf(*it);
            if (i && i->rect().contains(x, y)) return i;
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override {
        const PaintedButtons *h = PaintedButtons::of(widget());
        if (h && widget()->hasFocus() && !h->focused().isEmpty()) return interfaceOf({h->focused(), nullptr});
        return QAccessibleWidget::focusChild();
    }

private:
    struct Entry {
        QString button;
        QWidget *child = nullptr;
    };
    // Children already listed as stops are remembered, so none appears twice. Child windows such
    // as dialogs are left out, being top-level windows of their own.
    QList<Entry> entries() const {
        QList<Entry> out;
        const PaintedButtons *h = PaintedButtons::of(widget());
        QSet<QWidget *> listed;
        if (h)
            for (const PaintedButtons::Stop &s : h->readingOrder()) {
                out << Entry{s.button, s.child};
                if (s.child) listed.insert(s.child);
            }
        for (QObject *o : widget()->children()) {
            if (!o->isWidgetType()) continue;
            auto *w = static_cast<QWidget *>(o);
            if (!w->isWindow() && !listed.contains(w)) out << Entry{QString(), w};
        }
        return out;
    }
    // Makes a button's interface on first request and registers it with QAccessible, which then
    // owns it. The id goes into the helper's map so that set() and the destructor can delete it;
    // an id whose interface has gone is replaced by a new one.
    QAccessibleInterface *interfaceOf(const Entry &e) const {
        if (e.child) return QAccessible::queryAccessibleInterface(e.child);
        PaintedButtons *h = PaintedButtons::of(widget());
        if (!h || !h->find(e.button)) return nullptr;
        const auto known = h->accessibleIds_.constFind(e.button);
        if (known != h->accessibleIds_.cend())
            if (QAccessibleInterface *i = QAccessible::accessibleInterface(*known)) return i;
        auto *made = new PaintedButtonAccessible(widget(), e.button);
        h->accessibleIds_.insert(e.button, QAccessible::registerAccessibleInterface(made));
        return made;
    }
};

namespace {
// Returning null for a widget without a helper lets Qt go on to its other factories.
QAccessibleInterface *paintedFactory(const QString &, QObject *object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto *w = static_cast<QWidget *>(object);
    return PaintedButtons::of(w) ? new PaintedButtonsAccessible(w) : nullptr;
}
}  // namespace

// ---- the helper --------------------------------------------------------------------

PaintedButtons::PaintedButtons(QWidget *host, Press press, const Clock *clock)
    : QObject(host), host_(host), press_(std::move(press)), clock_(clock) {
    // The static makes this run once for the whole program, however many helpers are built. It has
    // to come before the query below, which relies on the factory.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(paintedFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // A host that already chose a focus policy keeps it; one without could not receive keys at
    // all.
    if (host_->focusPolicy() == Qt::NoFocus) host_->setFocusPolicy(Qt::TabFocus);
    host_->installEventFilter(this);
    poll_.setInterval(30);
    connect(&poll_, &QTimer::timeout, this, &PaintedButtons::poll);
    // A screen reader that asked about the host before it had buttons got a plain widget.
    if (QAccessible::isActive()) {
        QAccessibleInterface *known = QAccessible::queryAccessibleInterface(host_);
        // With the plain interface deleted, the next query goes through paintedFactory, which now
        // finds this helper among the host's children.
        if (known && !dynamic_cast<PaintedButtonsAccessible *>(known))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    }
}

PaintedButtons::~PaintedButtons() {
    for (unsigned id : std::as_const(accessibleIds_))
        if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
}

// Looks at direct children alone, so the helper of a widget nested in the host is not taken for
// the host's own.
PaintedButtons *PaintedButtons::of(const QWidget *host) {
    return host ? host->findChild<PaintedButtons *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Replaces the list and drops whatever refers to a name no longer in it. A hold whose button stays
// runs on through the new layout, while one whose button goes is dropped without its action or a
// fall-back. Pointers from find() and at() do not survive this call.
void PaintedButtons::set(const QList<PaintedButton> &buttons) {
    if (buttons == buttons_) return;
    QSet<QString> names;
    for (const PaintedButton &b : buttons) names.insert(b.name);
    for (auto it = accessibleIds_.begin(); it != accessibleIds_.end();) {
        if (names.contains(it.key())) {
            ++it;
            continue;
        }
        if (QAccessible::accessibleInterface(it.value())) QAccessible::deleteAccessibleInterface(it.value());
        it = accessibleIds_.erase(it);
    }
    buttons_ = buttons;
    if (!names.contains(focused_)) focused_.clear();
    if (!names.contains(pressed_)) pressed_.clear();
    if (!hold_.name.isEmpty() && !names.contains(hold_.name)) hold_ = {};
}

const PaintedButton *PaintedButtons::find(const QString &name) const {
    for (const PaintedButton &b : buttons_)
        if (b.name == name) return &b;
    return nullptr;
}

std::optional<QRectF> PaintedButtons::rect(const QString &name) const {
    if (const PaintedButton *b = find(name)) return b->rect;
    return std::nullopt;
}

QStringList PaintedButtons::names() const {
    QStringList out;
    for (const PaintedButton &b : buttons_) out << b.name;
    return out;
}

// Searches from the last button, which lies on top. In a 270 by 36 capsule the point (1, 1) is
// inside the rectangle but about 24 from the corner's centre at (18, 18), beyond the radius of 18,
// so the search goes on to what lies beneath.
const PaintedButton *PaintedButtons::at(QPointF p) const {
    for (auto it = buttons_.crbegin(); it != buttons_.crend(); ++it) {
        if (!it->rect.contains(p)) continue;
        if (it->kind == PaintedButton::Kind::click) return &*it;
        QPainterPath shape;  // a hold takes presses on its shape alone
        const qreal r = cornerOf(*it, it->rect);
        shape.addRoundedRect(it->rect, r, r);
        if (shape.contains(p)) return &*it;
    }
    return nullptr;
}

// The filter is what lets Tab continue from the child in the host's order instead of the window's.
void PaintedButtons::includeChild(QWidget *child, Read read) {
    children_ << Child{child, read};
    child->installEventFilter(this);
}

// Builds the Tab order, which is also the order a screen reader reads. Children that are hidden,
// disabled or without Tab focus are left out; those included with Read::last skip the sorting and
// follow in the order they were added.
QList<PaintedButtons::Stop> PaintedButtons::readingOrder() const {
    QList<Stop> stops, last;
    for (const PaintedButton &b : buttons_) stops << Stop{b.name, nullptr, b.rect};
    for (const Child &c : children_) {
        QWidget *w = c.widget.data();
        if (w && w->isVisibleTo(host_) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            (c.read == Read::last ? last : stops)
                << Stop{QString(), w, QRectF(QPointF(w->mapTo(host_, QPoint(0, 0))), QSizeF(w->size()))};
    }
    // Sorting by height first lets the row pass below look at neighbours alone; equal heights keep
    // their listed order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop &a, const Stop &b) { return a.rect.center().y() < b.rect.center().y(); });
    // Rows: what sits level with a row's first stop (its middle above that stop's bottom)
    // belongs to the row; each row reads from the left.
    for (qsizetype i = 0; i < stops.size();) {
        // If the first stop spans 0 to 40 and the next has its middle at 30, they share a row and
        // the one further left is read first. A stop with its middle at 60 starts a new row.
        const qreal bottom = stops[i].rect.bottom();
        qsizetype j = i + 1;
        while (j < stops.size() && stops[j].rect.center().y() < bottom) ++j;
        std::stable_sort(stops.begin() + i, stops.begin() + j,
                         [](const Stop &a, const Stop &b) { return a.rect.left() < b.rect.left(); });
        i = j;
    }
    return stops + last;
}

// The ring needs the keyboard in use, the host focused and the button still listed. keyPress() and
// paintFocus() rely on the last part when they use find() without a null check.
bool PaintedButtons::ringShown() const { return keyboardUsed_ && host_->hasFocus() && find(focused_); }

QRectF PaintedButtons::ringRect(const PaintedButton &b) const {
    const QRectF outside = b.rect.adjusted(-3, -3, 3, 3);
    // Where the host ends at the button's edge the ring goes just inside it.
    if (QRectF(host_->rect()).adjusted(1, 1, -1, -1).contains(outside)) return outside;
    return b.rect.adjusted(2, 2, -2, -2);
}

void PaintedButtons::paintFocus(QPainter &p) const {
    if (!ringShown()) return;
    const PaintedButton &b = *find(focused_);
    const QRectF r = ringRect(b);
    // The corner follows the ring's offset so the curves stay parallel: a capsule of radius 18
    // gets 21 when the ring is outside and 16 when it is inside. Comparing widths tells which of
    // the two ringRect() chose.
    const qreal corner = qMax<qreal>(0, cornerOf(b, b.rect) + (r.width() > b.rect.width() ? 3 : -2));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(WFTheme::alpha(WFTheme::ink, 0.9), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, qMin(corner, r.height() / 2), qMin(corner, r.height() / 2));
    p.restore();
}

// The ring can lie outside the button, so both are repainted, with 2 pixels more for the pen and
// smoothing. For a name no longer listed the old place is unknown, and the whole host is
// repainted.
void PaintedButtons::updateButton(const QString &name) {
    if (const PaintedButton *b = find(name))
        host_->update(ringRect(*b).united(b->rect).adjusted(-2, -2, 2, 2).toAlignedRect());
    else
        host_->update();
}

// Moves the focus among the painted buttons, not the window's keyboard focus. An empty name clears
// it without a signal. focusMoved goes out before the screen reader is told, and as a slot may
// change the list, the name is looked up again after it.
void PaintedButtons::setFocused(const QString &name) {
    if (name == focused_) return;
    const QString was = focused_;
    focused_ = name;
    if (!was.isEmpty()) updateButton(was);
    if (!name.isEmpty()) updateButton(name);
    if (!name.isEmpty()) emit focusMoved(name);
    if (!name.isEmpty() && find(name) && QAccessible::isActive())
        if (QAccessibleInterface *me = QAccessible::queryAccessibleInterface(host_))
            if (QAccessibleInterface *child = me->focusChild()) {
                QAccessibleEvent event(child, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            }
}

// ---- events ------------------------------------------------------------------------

bool PaintedButtons::eventFilter(QObject *watched, QEvent *event) {
    // Returning true from here on eats the event; false passes it on to the widget.
    if (watched == host_) return hostEvent(event);
    // An included child: Tab and Shift+Tab go on from it in the host's order, once past
    // its own painted buttons.
    if (event->type() == QEvent::KeyPress && isTab(static_cast<QKeyEvent *>(event))) {
        const bool next = forward(static_cast<QKeyEvent *>(event));
        if (const PaintedButtons *inner = of(static_cast<QWidget *>(watched))) {
            // A child with painted buttons of its own keeps Tab while it has a stop left. With
            // three stops, Tab on the second leads to index 2 and is left to the child; on the
            // third it leads to 3, out of range, and the host moves on.
            const QList<Stop> order = inner->readingOrder();
            const qsizetype at = inner->currentStop(order), to = at + (next ? 1 : -1);
            if (at >= 0 && to >= 0 && to < order.size()) return false;  // the child walks on itself
        }
        moveFocus(next);
        return true;
    }
    // Shift+Tab from a widget after the host lands on the host's last child in the
    // window's chain: it belongs at the host's last stop.
    if (event->type() == QEvent::FocusIn && !moving_ &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason) {
        // moving_ is set while focusStop() gives a child the focus, so a step backwards made by
        // this class is not sent to the last stop.
        const QList<Stop> order = readingOrder();
        if (!order.isEmpty() && order.last().child != watched) focusStop(order.last(), false);
    }
    return false;
}

// Mouse and focus events are watched and passed on, so the host still gets them; keys that the
// buttons use are eaten.
bool PaintedButtons::hostEvent(QEvent *event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            mouseEvent(static_cast<QMouseEvent *>(event));
            return false;
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(event);
            // Another key after the held key's release: that release was no repeat's.
            if (heldKey_.releasedAt && k->key() != heldKey_.key) keyUp();
            // Tab has to be caught here, before QWidget's own handling would move the focus to the
            // next widget and skip the remaining painted buttons.
            if (isTab(k)) {
                moveFocus(forward(k));
                return true;
            }
            return keyPress(k->key(), k->isAutoRepeat(), k->modifiers());
        }
        case QEvent::KeyRelease: {
            auto *k = static_cast<QKeyEvent *>(event);
            if (heldKey_.releasedAt && k->key() != heldKey_.key) keyUp();
            return keyRelease(k->key(), k->isAutoRepeat());
        }
        case QEvent::FocusIn:
            focusIn(static_cast<QFocusEvent *>(event)->reason());
            return false;
        case QEvent::FocusOut:
            // Its key's release goes elsewhere now.
            heldKey_ = {};
            // A hold by key ends, since its release would not be seen. One by mouse has key 0 and
            // goes on, because losing the keyboard does not end a press.
            if (!hold_.name.isEmpty() && hold_.key != 0) endHold();
            if (!focused_.isEmpty()) updateButton(focused_);
            return false;
        case QEvent::Hide:
            heldKey_ = {};
            if (!hold_.name.isEmpty()) endHold();
            return false;
        default:
            return false;
    }
}

void PaintedButtons::mouseEvent(QMouseEvent *m) {
    if (m->type() == QEvent::MouseMove) {
        if (!hold_.name.isEmpty() && hold_.key == 0) {
            // Drift is measured from where the press began, not added up along the way. With a
            // limit of 10, a move of (6, 8) is exactly 10 and keeps the hold; (7, 8) is about 10.6
            // and ends it.
            const QPointF d = m->position() - hold_.pos;
            if (std::hypot(d.x(), d.y()) > maxDrift) endHold();
        }
        return;
    }
    if (m->button() != Qt::LeftButton) return;
    if (m->type() == QEvent::MouseButtonPress) {
        if (keyboardUsed_) {
            keyboardUsed_ = false;  // the mouse took over: no ring until the keyboard is used again
            if (!focused_.isEmpty()) updateButton(focused_);
        }
        pressed_.clear();
        // A hold starts at the press, with key 0 marking the mouse; a click is merely noted and
        // waits for the release.
        if (const PaintedButton *b = at(m->position())) {
            if (b->kind == PaintedButton::Kind::hold)
                startHold(*b, 0, m->position());
            else
                pressed_ = b->name;
        }
        return;
    }
    if (!hold_.name.isEmpty() && hold_.key == 0) {
        poll();  // a release at or past the full hold still counts
        endHold();
        return;
    }
    const QString was = pressed_;
    pressed_.clear();
    const PaintedButton *b = at(m->position());
    // Compares names, so a layout between press and release does no harm, and a release over
    // another button does nothing.
    if (b && !was.isEmpty() && b->name == was) fire(*b);
}

// Chooses the button when the keyboard arrives. Focus given by anything but Tab, such as a click
// or the window becoming active, leaves the focused button as it was.
void PaintedButtons::focusIn(Qt::FocusReason reason) {
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
        if (!focused_.isEmpty()) updateButton(focused_);
        return;
    }
    keyboardUsed_ = true;
    // Set by focusStop() when it wants a certain button. Clearing it also tells focusStop() that
    // the focus-in has taken place.
    QString target = pending_;
    pending_.clear();
    if (target.isEmpty() || !find(target)) {
        const QList<Stop> order = readingOrder();
        if (order.isEmpty()) return;
        // Tab enters at the first stop and Shift+Tab at the last; if that is a child widget, the
        // focus is passed straight on to it.
        const Stop &s = reason == Qt::TabFocusReason ? order.first() : order.last();
        if (s.child) {
            s.child->setFocus(reason);
            return;
        }
        target = s.button;
    }
    setFocused(target);
    // setFocused() returns early when the button is unchanged, yet the ring may have just become
    // visible, so it is repainted here as well.
    updateButton(target);
}

bool PaintedButtons::keyPress(int key, bool autoRepeat, Qt::KeyboardModifiers mods) {
    // Some systems send a held key's repeats as release and press pairs. A press within
    // repeatPairMs of the release therefore cancels that release and the hold keeps its start
    // time; a later one ends the old hold and is handled as new.
    if (heldKey_.key != 0 && key == heldKey_.key) {
        if (!heldKey_.releasedAt) return true;  // a repeat of the key held down
        if (heldKey_.releasedAt->msecsTo(now()) <= repeatPairMs) {
            heldKey_.releasedAt.reset();  // the release and this press were a repeat's pair
            return true;
        }
        keyUp();  // it was let go, and this is a new press
    }
    if (!isPressKey(key) || (mods & (Qt::ControlModifier | Qt::AltModifier))) return false;
    if (!ringShown()) return false;  // a stray key never presses a button the user cannot see
    const PaintedButton *b = find(focused_);
    // The repeats of a key that began no hold are eaten, so keeping Enter down on a click button
    // fires it once.
    if (autoRepeat) return true;
    if (b->kind == PaintedButton::Kind::click)
        fire(*b);
    else if (hold_.name.isEmpty())
        startHold(*b, key, QPointF());
    return true;
}

// heldKey_ is set by holds alone, so the release of a key that clicked a button passes on to the
// host.
bool PaintedButtons::keyRelease(int key, bool autoRepeat) {
    if (heldKey_.key == 0 || key != heldKey_.key) return false;
    if (autoRepeat) return true;
    // Up, unless a press of the key follows at once: the hold goes on meanwhile, counted
    // to this release.
    if (!heldKey_.releasedAt) heldKey_.releasedAt = now();
    poll();  // let go at or past the full hold: it counts
    return true;
}

void PaintedButtons::keyUp() {
    heldKey_ = {};
    if (!hold_.name.isEmpty() && hold_.key != 0) endHold();
}

// Walks the window's focus chain, a ring that leads back to the host, for the nearest widget that
// could take Tab. The host's own descendants are skipped because readingOrder() covers them; null
// means there is nowhere else to go.
QWidget *PaintedButtons::outside(bool next) const {
    QWidget *top = host_->window();
    for (QWidget *w = next ? host_->nextInFocusChain() : host_->previousInFocusChain(); w && w != host_;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w == top || host_->isAncestorOf(w) || w->window() != top) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(top) && !w->focusProxy()) return w;
    }
    return nullptr;
}

// Finds where the keyboard is, or gives -1. A child counts when the focus is anywhere inside it.
// After a mouse press keyboardUsed_ is false, so no painted button matches and the next Tab starts
// from an end of the order.
qsizetype PaintedButtons::currentStop(const QList<Stop> &order) const {
    qsizetype current = -1;
    QWidget *fw = QApplication::focusWidget();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const Stop &s = order[i];
        if (s.child ? (fw && (fw == s.child || s.child->isAncestorOf(fw)))
                    : (fw == host_ && s.button == focused_ && keyboardUsed_))
            current = i;
    }
    return current;
}

// With three stops, Tab on index 2 gives 3, which is out of range: the focus leaves for the widget
// outside, or returns to 0 if there is none. With no stops at all, either direction leads outside
// at once.
void PaintedButtons::moveFocus(bool next) {
    const QList<Stop> order = readingOrder();
    const qsizetype n = order.size();
    const qsizetype current = currentStop(order);
    qsizetype target = current < 0 ? (next ? 0 : n - 1) : current + (next ? 1 : -1);
    if (target < 0 || target >= n) {
        if (QWidget *w = outside(next)) {
            setFocused(QString());
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
        if (n == 0) return;
        target = next ? 0 : n - 1;  // nothing else to go to: round again
    }
    focusStop(order[target], next);
}

void PaintedButtons::focusStop(const Stop &stop, bool next) {
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    // Put back on every return, including the early ones below.
    const QScopedValueRollback<bool> moving(moving_, true);
    if (stop.child) {
        stop.child->setFocus(reason);
        return;
    }
    keyboardUsed_ = true;
    if (host_->hasFocus()) {
        setFocused(stop.button);
        return;
    }
    // Must be set before setFocus(), which can run focusIn() at once. If it is still set
    // afterwards the button is marked now, and the name stays for the focus-in to come.
    pending_ = stop.button;
    host_->setFocus(reason);
    if (!pending_.isEmpty()) {  // the window is not active: the focus-in comes later
        setFocused(pending_);
    }
}

// ---- holds -------------------------------------------------------------------------

QDateTime PaintedButtons::now() const { return (clock_ ? *clock_ : systemClock()).now(); }

// Begins a hold; key 0 means the mouse, any other key is also tracked in heldKey_ until it is let
// go. Clearing released_ cuts off a fall-back still running.
void PaintedButtons::startHold(const PaintedButton &b, int key, QPointF pos) {
    hold_ = Hold{b.name, now(), key, pos};
    if (key != 0) heldKey_ = HeldKey{key, std::nullopt};
    released_.clear();
    poll_.start();
    updateButton(b.name);
}

// Ends a hold without running the action, whether it was completed or broken off. The fill must be
// read before hold_ is cleared, as the fall-back starts from it. The timer keeps running to
// animate that.
void PaintedButtons::endHold() {
    if (hold_.name.isEmpty()) return;
    releasedFill_ = holdFill(hold_.name);
    released_ = hold_.name;
    releasedAt_ = now();
    hold_ = {};
    updateButton(released_);
}

// The share of the button to paint as filled, from 0 to 1. Let go at 1.5 of 3 seconds, it starts
// to fall from 0.5; half way through the shrink, t is 0.5, eased is 0.75 and the result is 0.5 ×
// 0.25 = 0.125.
qreal PaintedButtons::holdFill(const QString &name) const {
    if (name.isEmpty()) return 0;
    if (hold_.name == name) return qBound(0.0, hold_.at.msecsTo(heldUntil()) / 1000.0 / holdSeconds, 1.0);
    if (released_ != name) return 0;
    const qreal t = qBound(0.0, releasedAt_.msecsTo(now()) / 1000.0 / shrinkSeconds, 1.0);
    const qreal eased = 1 - (1 - t) * (1 - t);  // ease-out
    return releasedFill_ * (1 - eased);
}

// Once a key's release has been seen, time stops there, so waiting to learn whether it was a
// repeat cannot complete the hold.
QDateTime PaintedButtons::heldUntil() const {
    return hold_.key != 0 && heldKey_.releasedAt ? *heldKey_.releasedAt : now();
}

// Run by the timer and on releases: it completes a hold that is due, settles a key release that no
// press followed, then repaints or stops the timer.
void PaintedButtons::poll() {
    if (!hold_.name.isEmpty() && hold_.at.msecsTo(heldUntil()) >= qint64(holdSeconds * 1000)) {
        const PaintedButton *b = find(hold_.name);
        const std::optional<PaintedButton> done = b ? std::optional<PaintedButton>(*b) : std::nullopt;
        // The hold ends before the action runs, so a poll during the action cannot fire it twice.
        // heldKey_ is kept, and repeats of a key still down therefore start no second hold.
        endHold();
        if (done) {
            // The action may delete the host and this helper with it; no member may be touched
            // after that.
            QPointer<PaintedButtons> alive(this);
            fire(*done);
            if (!alive) return;
        }
    }
    if (heldKey_.releasedAt && heldKey_.releasedAt->msecsTo(now()) > repeatPairMs) keyUp();
    if (!hold_.name.isEmpty()) {
        updateButton(hold_.name);
    } else if (!released_.isEmpty()) {
        updateButton(released_);
        // The repaint above comes first, so the last one, with no fill left, is still asked for
        // before the timer stops.
        if (holdFill(released_) <= 0) {
            released_.clear();
            poll_.stop();
        }
    } else {
        poll_.stop();
    }
}

void PaintedButtons::fire(const PaintedButton &b) {
    const PaintedButton copy = b;  // the press may lay the host out again and replace the list
    if (press_) press_(copy);
}

// The way in for a screen reader's press action. It refuses a hold or an unknown name with false,
// and leaves the focus and the ring as they are.
bool PaintedButtons::click(const QString &name) {
    const PaintedButton *b = find(name);
    if (!b || b->kind != PaintedButton::Kind::click) return false;
    fire(*b);
    return true;
}
