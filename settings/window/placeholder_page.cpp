/*
 * Shows a bold heading and a dimmed, wrapping line, centred on an otherwise empty page.
 */
#include "settings/window/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &title, const QString &text, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // This stretch and its equal below the labels hold them in the vertical middle.
    layout->addStretch(1);
    auto *heading = new QLabel(title);
    heading->setAlignment(Qt::AlignCenter);
    QFont f = heading->font();
    // Relative to the label's own font: 10 pt becomes 13 pt.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    heading->setFont(f);
    auto *line = new QLabel(text);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addStretch(1);
}
