#pragma once
// The scrolling content of the brief reader card: paints what its PageBuilder has laid out,
// asks it to lay out further as more comes into view, starts it anew only when its width or
// its content changes, and opens a clicked link through the opener.

#include "brief_reader/brief_page_layout.h"

#include <QWidget>
#include <functional>
#include <memory>

class Opener;

class BriefPage : public QWidget {
    Q_OBJECT

public:
    using Make = std::function<std::unique_ptr<PageBuilder>(qreal width)>;

    BriefPage(Opener &opener, QWidget *parent = nullptr);
    void setContent(Make make);
    const PageLayout &layout() const;
    // Lays the content out at `width` down to `y` at least (or to its end) and takes that height.
    void ensure(qreal width, qreal y);
    int layoutsStarted() const { return layoutsStarted_; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Opener &opener_;
    Make make_;
    std::unique_ptr<PageBuilder> builder_;
    qreal width_ = -1;
    int layoutsStarted_ = 0;
    QUrl pressed_;
};
