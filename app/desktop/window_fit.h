#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Our ordinary windows on the screen: each lies, with its frame (title bar and
// borders), inside the available area (the screen less its panels and docks)
// of the screen it opens on. A window too large for that area is made smaller;
// one that fits stays where it is.
//
// The window manager tells a window's frame only once it has framed it: until
// one of our windows was framed, a frame is taken to be a title bar of
// kTitleBarGuess pixels (more than most, so the first window seldom moves
// again); afterwards the frame last seen on one of our windows.
namespace WindowFit {

inline constexpr int kTitleBarGuess = 40;

// `frame` shrunk to `available` where it is larger, then moved the least way
// to lie inside it.
QRect inside(const QRect &frame, const QRect &available);

// Centres the new window `w` in the available area of the primary screen,
// frame included, made smaller where it doesn't fit. Before it is first shown.
void centre(QWidget *w);

// Moves `w`, whose client area was just set (a frame restored from an earlier
// run), inside the available area of the screen under its centre (the primary
// screen when none is). Before it is shown.
void fitRestored(QWidget *w);

// From now on, each time `w` is shown: once the window manager has framed it,
// its frame is moved (and made smaller) into the available area of its screen
// where it isn't inside already.
void keepInside(QWidget *w);

}  // namespace WindowFit
