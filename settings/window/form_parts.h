#pragma once

#include <QString>
#include <QtGlobal>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// The pieces the Schedule, Your AI and Household tabs are built from: a
// grouped form of titled sections, and text lines in the form's tones.
namespace FormParts {

enum class Tone { primary, secondary, accent, warm };
// Text sizes below the body text: a callout (an explanation, 12/13 of it) and
// a caption (a note under a control, 0.85 of it).
enum class Size { body, callout, caption };

// A scrolling column of sections filling `tab`, scrolled to each field of it
// that takes the focus from the keyboard (Tab, Shift+Tab, a shortcut; a click
// scrolls nothing); returns the column's layout.
QVBoxLayout *form(QWidget *tab);
// A titled section (no title: none shown) appended to `form`; returns its body.
QVBoxLayout *section(QVBoxLayout *form, const QString &title);
// A wrapping plain-text line (never read as markup).
QLabel *line(const QString &text, Tone tone = Tone::primary, QWidget *parent = nullptr);
void setTone(QLabel *label, Tone tone);
// Sets the label's text size, from the application's body font.
void setSize(QLabel *label, Size size);
// A plain-text label (never read as markup), not wrapped.
QLabel *plain(const QString &text = {});
// Shows `v` in `box` without writing: the usual range lo…hi is widened to take a
// stored value outside it, so the box neither clamps it nor emits.
void showInt(QSpinBox *box, qint64 v, int lo, int hi);
// The tone a label was last given.
Tone toneOf(const QLabel *label);

}  // namespace FormParts
