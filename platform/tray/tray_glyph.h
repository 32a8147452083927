#pragma once

#include <QImage>
#include <QString>

// What the tray icon shows of a status title. Tray icons carry no text on
// Linux, so the icon holds the title's leading symbol and, in a corner, a
// short figure: the minutes of a running countdown (rounded up), the number of
// a "24s" or "25m" readout, or the pause sign of a paused block.
struct TrayGlyph {
    QString symbol;
    QString figure;
    friend bool operator==(const TrayGlyph &, const TrayGlyph &) = default;
};

TrayGlyph trayGlyphFor(const QString &title);

// Paints the glyph into a square image with a transparent background.
QImage paintTrayGlyph(const TrayGlyph &glyph, int size = 64);
