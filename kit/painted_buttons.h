#pragma once
// The buttons of a painted widget, as data: reached by the mouse, the keyboard and a
// screen reader alike. A screen lays its buttons out as values (a name, a rectangle, an
// action id, an accessible name, a click or a hold) and hands them over after each
// layout; what a button does is decided in one place, by its action id:
//
//     enum Act { finishEarly, extendBreak };
//     PaintedButtons buttons_{this, [this](const PaintedButton &b) { act(b); }, &clock};
//     // in layout(), each button by field name:
//     l.buttons << PaintedButton{.name = "finishEarly", .rect = r, .action = finishEarly, .accessibleName = "Finish"};
//     void relayout() { layout_ = layout(facts(), size()); buttons_.set(layout_.buttons); }
//     void paintEvent(QPaintEvent *) { QPainter p(this); draw(p, layout_); buttons_.paintFocus(p); }
//     void act(const PaintedButton &b) {
//         switch (Act(b.action)) { case finishEarly: app_.finishEarly(); break; ... }
//     }
//
// Mouse: a press and a release over the same button click it. Keyboard: Tab and
// Shift+Tab walk the buttons, and the child widgets named with includeChild(), in
// reading order (top to bottom, then left to right); past either end focus goes on to
// the window's next widget, or round again when there is none. Enter or Space clicks.
// The focus ring shows only once the keyboard has been used, so a picture made with the
// mouse alone stays as it was. A hold button fires only after it has been held for its
// full time, by the mouse (without drifting) or by Space or Enter; letting go early
// cancels. A held key counts as let go only when it is really up: the X server repeats a
// held key as a release and a press of it together (and Qt does not flag every such pair
// as a repeat), so a release followed at once by a press of the same key is no let-go.
// To a screen reader each button is a button with its name, rectangle and (for a click) a
// press action.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

class Clock;
class QMouseEvent;
class QPainter;
class QWidget;

// Built with designated initialisers, naming only the fields it sets (each has a default):
// a positional list, where the spoken name, the argument and the action id could trade
// places unnoticed, does not compile (`byName` takes no value).
struct PaintedButton {
    enum class Kind { click, hold };
    struct ByName {
        explicit ByName() = default;
        bool operator==(const ByName &) const = default;
    };

    ByName byName{};
    QString name{};            // stable: tests and scripts find a button by it
    QRectF rect{};             // in the host widget's coordinates
    int action = 0;            // the host's action id
    QString arg{};             // what the action acts on (an activity's id, a chip's key, a value)
    QString accessibleName{};  // what a screen reader says
    Kind kind = Kind::click;
    qreal radius = -1;  // corner radius of its shape (the focus ring follows it); below 0: a capsule

    bool operator==(const PaintedButton &) const = default;
};

class PaintedButtons : public QObject {
    Q_OBJECT
public:
    static constexpr qreal holdSeconds = 3.0;    // a hold's full time
    static constexpr qreal maxDrift = 10.0;      // how far a held mouse may move
    static constexpr qreal shrinkSeconds = 0.2;  // a let-go hold's fill falls back this fast
    // A held key's release followed by a press of the same key within this time is the
    // key's auto-repeat: it is still down. (The server sends the two together.)
    static constexpr qint64 repeatPairMs = 100;

    using Press = std::function<void(const PaintedButton &)>;
    // Serves `host` (and becomes its child); `press` runs for a click and a completed
    // hold. Holds read time from `clock` (the system's when none).
    PaintedButtons(QWidget *host, Press press, const Clock *clock = nullptr);
    ~PaintedButtons() override;
    // The helper serving `host`, if any.
    static PaintedButtons *of(const QWidget *host);

    // The buttons of the latest layout. Focus stays on a button of the same name.
    void set(const QList<PaintedButton> &buttons);
    const QList<PaintedButton> &buttons() const { return buttons_; }
    const PaintedButton *find(const QString &name) const;
    std::optional<QRectF> rect(const QString &name) const;
    QStringList names() const;
    // Topmost button under the point (the one listed last), or none.
    const PaintedButton *at(QPointF p) const;
    // A child widget that takes focus itself (a text field, a hold-to-unlock, a card with
    // painted buttons of its own) joins the reading order where its geometry puts it, or,
    // read `last`, after every other stop (a side column read after the main one). Tab and
    // Shift+Tab walk a child's own painted buttons before the order goes on from it.
    enum class Read { inPlace, last };
    void includeChild(QWidget *child, Read read = Read::inPlace);

    // One stop of the keyboard's order: a button or an included child.
    struct Stop {
        QString button;  // empty for a child
        QWidget *child = nullptr;
        QRectF rect;
    };
    QList<Stop> readingOrder() const;
    // The focused button's name (empty: none); the ring shows only when the keyboard was used.
    QString focused() const { return focused_; }
    bool ringShown() const;
    // Paints the focus ring, when it shows; call last in the host's paintEvent.
    void paintFocus(QPainter &p) const;

    // The hold in progress (its button's name), or empty.
    QString holding() const { return hold_.name; }
    // How far the named hold's fill reaches, 0 … 1: the share of the hold so far, falling
    // back ease-out once let go.
    qreal holdFill(const QString &name) const;
    // Checks the clock: completes a hold that has lasted its full time, and ends one whose
    // key has been up longer than a repeat's pair takes. The hold's timer calls it; a test
    // on a fake clock calls it by hand.
    void poll();
    // Clicks the named click button, as a screen reader's press does; false for a hold or none.
    bool click(const QString &name);

signals:
    // The keyboard's focus came to a button (a scrolled list brings it into view).
    void focusMoved(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hostEvent(QEvent *event);
    void mouseEvent(QMouseEvent *m);
    void focusIn(Qt::FocusReason reason);
    bool keyPress(int key, bool autoRepeat, Qt::KeyboardModifiers mods);
    bool keyRelease(int key, bool autoRepeat);
    // The stop of the reading order that has the focus, or -1.
    qsizetype currentStop(const QList<Stop> &order) const;
    void moveFocus(bool next);
    void focusStop(const Stop &stop, bool next);
    void setFocused(const QString &name);
    QWidget *outside(bool next) const;
    void startHold(const PaintedButton &b, int key, QPointF pos);
    void endHold();
    // The held key's last release was no repeat's: it is up, and its hold (if any) ends.
    void keyUp();
    // Until when the hold in progress has been held: its key's release, or now.
    QDateTime heldUntil() const;
    void fire(const PaintedButton &b);
    QDateTime now() const;
    QRectF ringRect(const PaintedButton &b) const;
    void updateButton(const QString &name);

    QWidget *host_;
    Press press_;
    const Clock *clock_;
    QList<PaintedButton> buttons_;
    struct Child {
        QPointer<QWidget> widget;
        Read read = Read::inPlace;
    };
    QList<Child> children_;
    QString pressed_;  // the click button a mouse press went down on
    QString focused_;
    QString pending_;  // the button focus comes to with the host's next focus-in
    bool keyboardUsed_ = false;
    bool moving_ = false;  // this helper is moving the focus itself
    struct Hold {
        QString name;
        QDateTime at;
        int key = 0;  // 0: held by the mouse
        QPointF pos;
    } hold_;
    // The key that started a keyboard hold, until it is really up (past the hold's end
    // when the hold completed first: its repeats start no new hold).
    struct HeldKey {
        int key = 0;
        std::optional<QDateTime> releasedAt;  // a release not yet followed by a press
    } heldKey_;
    QString released_;  // the hold whose fill is falling back
    QDateTime releasedAt_;
    qreal releasedFill_ = 0;
    QTimer poll_;
    // The screen reader's interface of each button, by name, made when first asked for.
    friend class PaintedButtonsAccessible;
    mutable QHash<QString, unsigned> accessibleIds_;
};
