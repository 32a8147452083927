#pragma once
// The large capsule button of the break screens and the workspace: prominent (filled)
// or quiet (glass), each also compact. Painted screens draw it with `paint` and handle the
// click themselves; forms use the widget, which adds a margin for the shadow around it.

#include "kit/theme.h"

#include <QAbstractButton>
#include <functional>

struct BigButtonStyle {
    QString title;  // shown as passed in ("&" is drawn, never a mnemonic)
    QString icon;   // symbol name; empty: no icon
    QColor color = WFTheme::mint;
    bool prominent = true;
    bool compact = false;

    // Sizes of the label; compact wins over prominent.
    qreal spacing() const { return compact ? 6 : 8; }
    qreal iconSize() const { return compact ? 13 : (prominent ? 17 : 15); }
    qreal titleSize() const { return compact ? 13.5 : (prominent ? 18 : 15.5); }
    qreal padH() const { return compact ? 16 : (prominent ? 28 : 20); }
    qreal padV() const { return compact ? 9 : (prominent ? 14 : 11); }
    QColor foreground() const;
};

class BigButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int shadowMargin = 16;

    BigButton(const BigButtonStyle &style, std::function<void()> action, QWidget *parent = nullptr);
    const BigButtonStyle &style() const { return style_; }
    void setStyle(const BigButtonStyle &style);
    QSize sizeHint() const override;

    // The capsule's size for a style.
    static QSizeF capsuleSize(const BigButtonStyle &style);
    // Paints shadow, capsule, border, icon and title in `capsule`.
    static void paint(QPainter &p, const QRectF &capsule, const BigButtonStyle &style);
    QRectF capsuleRect() const;

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;

private:
    BigButtonStyle style_;
};
