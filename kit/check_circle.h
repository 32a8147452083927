#pragma once
// The round tick of the morning checklist and the workspace's ritual card: a ring, filled
// mint with a black check mark when ticked, a faint white ring when not.

#include <QPointF>
#include <QWidget>

namespace WFCheckCircle {
struct Look {
    bool ticked = false;
    qreal diameter = 22;
    qreal ringWidth = 1.8;
    qreal checkSize = 11;
    // While a tick moves: how far it is drawn, 0 (not ticked) … 1 (ticked); below 0: by `ticked`.
    qreal amount = -1;
};
// Draws the circle centred on `center`.
void paint(QPainter &p, QPointF center, const Look &look);
}  // namespace WFCheckCircle

// The same circle as a widget, for layouts.
class CheckCircle : public QWidget {
    Q_OBJECT

public:
    explicit CheckCircle(const WFCheckCircle::Look &look, QWidget *parent = nullptr);
    void setTicked(bool ticked);
    const WFCheckCircle::Look &look() const { return look_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    WFCheckCircle::Look look_;
};
