#pragma once
// The away screen on every display but the main one: a medallion (sparkles, or the
// drawn activity's emoji) over "Away from the screen.". Laid out when its size or the
// activity changes; a paint only draws the layout.

#include "kit/text.h"

#include <QWidget>
#include <optional>

class Brain;

class SideScreen : public QWidget {
    Q_OBJECT

public:
    explicit SideScreen(const Brain &b, QWidget *parent = nullptr);

    struct Layout {
        QPointF medal;                 // the medallion's centre
        std::optional<QString> emoji;  // none: the sparkles symbol
        QPointF textAt;
        WFText::Prepared text;
    };
    static Layout layout(const std::optional<QString> &emoji, const QSizeF &size);
    const Layout &currentLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void relayout();

    const Brain &b_;
    Layout layout_;
};
