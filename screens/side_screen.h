#pragma once
// The away screen on every display but the main one.

#include <QWidget>

class Brain;

class SideScreen : public QWidget {
public:
    explicit SideScreen(const Brain &b, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const Brain &b_;
};
