#pragma once

#include "platform/opener/opener.h"

class QMessageBox;
class QWidget;

// Opens for our own entries and buttons, and says so on screen when nothing on
// the desktop opens the file, or when the desktop did not answer in time: a
// message over the window the user clicked in (our active window when asked,
// while it is still shown; a window of its own after a tray menu entry) that
// names the file and where it is, so it can be opened by hand.
class SayingOpener final : public Opener {
public:
    explicit SayingOpener(Opener &desktop) : desktop_(desktop) {}
    void open(const QUrl &url, Outcome done = {}) override;

private:
    Opener &desktop_;
};

// The message of what became of opening `url` (nothing opened it, or that is
// not known), over `window` when given; never modal (break screens may come up
// while it is open); it deletes itself when closed. None for an open that
// went well.
QMessageBox *showOpenMessage(Opener::Opened opened, const QUrl &url, QWidget *window);
