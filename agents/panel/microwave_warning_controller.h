#pragma once

#include <QString>
#include <memory>

class QWidget;
class MicrowaveWarningView;

// Owns the one warning panel: a frameless tool window that stays on top of
// every window, never takes the focus and lets clicks through, placed at the
// top right of the largest screen. Created on the first `show`, then reused.
class MicrowaveWarningController {
public:
    MicrowaveWarningController();
    ~MicrowaveWarningController();

    void show(const QString &headline, const QString &subline, qint64 secondsLeft);
    void hide();

    // The panel once created (for tests), and its card.
    QWidget *panel() const { return panel_.get(); }
    MicrowaveWarningView *view() const { return view_; }
    bool isShown() const;

private:
    std::unique_ptr<QWidget> panel_;
    MicrowaveWarningView *view_ = nullptr;
};
