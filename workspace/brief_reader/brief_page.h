#pragma once
// The scrolling content of the brief reader card: paints a PageLayout, laid out anew only
// when its width or its content changes, and opens a clicked link through the opener.

#include "workspace/brief_reader/brief_page_layout.h"

#include <QWidget>
#include <functional>

class LinkOpener;

class BriefPage : public QWidget {
public:
    // `build` lays the content out for a width; it is called again only after a resize or
    // setContent.
    BriefPage(LinkOpener &opener, QWidget *parent = nullptr);
    void setContent(std::function<PageLayout(qreal width)> build);
    const PageLayout &layout() const { return layout_; }
    // The height the content takes at `width` (lays it out when the width is new).
    qreal heightFor(qreal width);
    int layoutsMade() const { return layoutsMade_; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void relayout(qreal width);

    LinkOpener &opener_;
    std::function<PageLayout(qreal)> build_;
    PageLayout layout_;
    qreal laidOutWidth_ = -1;
    int layoutsMade_ = 0;
    QUrl pressed_;
};
