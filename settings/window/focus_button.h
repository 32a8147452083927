#pragma once

#include <QPushButton>

// A push button that shows the keyboard focus with the style's focus frame,
// also where the style shows none of its own: on a flat button, and on a
// default one (which looks the same focused or not).
class FocusButton final : public QPushButton {
    Q_OBJECT
public:
    explicit FocusButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *e) override;
};
