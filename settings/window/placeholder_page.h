#pragma once

#include <QWidget>

// A page that names what will be here: a title and one line of text.
class PlaceholderPage final : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString &title, const QString &text, QWidget *parent = nullptr);
};
