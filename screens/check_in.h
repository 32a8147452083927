#pragma once
// The card shown when a break is over: welcome back, the room's state for a chore, an
// optional note, and the two answers (did it / skipped) that close the break. The room
// state and the note live in the day model, so they survive a rebuild of the overlay.
// Laid out when its size or what it shows changes; a paint only draws the layout.

#include "kit/big_button.h"
#include "kit/painted_buttons.h"
#include "kit/text.h"

#include <QWidget>
#include <optional>

class AppActions;
class Brain;
class QLineEdit;

class CheckIn : public QWidget {
    Q_OBJECT

public:
    CheckIn(const Brain &b, AppActions &app, QWidget *parent = nullptr);

    // What the card shows.
    struct Facts {
        QString emoji;  // the medallion's
        QString name;
        bool chore = false;
        qint64 selected = 2;           // the room state shown as picked
        bool locked = false;           // the workday is over: no next block
        std::optional<QString> focus;  // the to-do to return to
        qint64 done = 0, streak = 0;
    };
    Facts facts() const;

    enum class Action { rateMess, didIt, skipped };
    struct Option {
        QRectF rect;
        QColor colour;
        bool selected = false;
        QFont emojiFont;
        WFText::Prepared emoji, label;
    };
    struct Answer {
        QRectF rect;
        BigButtonStyle style;
    };
    // Where everything goes on a screen of a size, for the facts.
    struct Layout {
        QSizeF size;
        QRectF card;
        QPointF medal;  // the medallion's centre
        qreal inner = 0;
        WFText::Prepared kicker, name, sub;
        QPointF kickerAt, nameAt, subAt;
        WFText::Prepared pickLabel;  // empty without the room-state picker
        QPointF pickLabelAt;
        QList<Option> options;
        QRectF field;
        QPointF fieldSymbol;
        QRect edit;  // the note field's geometry
        QList<Answer> answers;
        bool footerPill = false;  // the to-do's pill, or the counts
        QRectF footerBox;
        QPointF footerSymbol, footerAt;
        WFText::Prepared footer;
        QList<PaintedButton> buttons;
    };
    static Layout layout(const Facts &facts, const QSizeF &size);

    const Layout &currentLayout() const { return layout_; }
    const PaintedButtons &buttons() const { return buttons_; }
    QLineEdit *noteField() const { return note_; }
    // The room-state option shown as selected (2 while none is picked).
    qint64 selectedMess() const;
    bool chore() const;

    void didIt();
    void skipped();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void relayout();
    void act(const PaintedButton &b);
    void noteChanged();
    void paintCard(QPainter &p) const;
    void paintOptions(QPainter &p) const;
    void paintField(QPainter &p) const;
    void paintFooter(QPainter &p) const;

    const Brain &b_;
    AppActions &app_;
    PaintedButtons buttons_;
    QLineEdit *note_;
    Facts facts_;
    Layout layout_;
};
