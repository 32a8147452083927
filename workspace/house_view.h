#pragma once
// The rooms window's content: the household's rooms, most urgent first, each with
// the state it was left in, the mean visit length and how long ago it was done.
// It only reads the day model; the rows are rebuilt when the records, the household's
// records or the catalog change, when it is shown, and when the day has moved on.

#include "workspace/house_view_rows.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

class Brain;
class QScrollArea;

class HouseView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize fixedSize{440, 380};

    explicit HouseView(const Brain &b, QWidget *parent = nullptr);

    // The rows drawn now, in the model's order.
    const QList<HouseRows::Row> &rows() const { return rows_; }
    // The area the rows scroll in (no scroll bars; the wheel scrolls it).
    QScrollArea *scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    // Escape closes the window.
    void keyPressEvent(QKeyEvent *) override;

private:
    void refresh();
    void place();

    const Brain &b_;
    QList<HouseRows::Row> rows_;
    QString builtDay_;
    QScrollArea *scroll_ = nullptr;
    QWidget *list_ = nullptr;
};
