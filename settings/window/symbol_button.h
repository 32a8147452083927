#pragma once

#include <QToolButton>

// A borderless button showing one of the kit's symbols, drawn in the text
// colour (dimmed while disabled), with a tooltip and the keyboard focus frame.
class SymbolButton final : public QToolButton {
    Q_OBJECT
public:
    SymbolButton(const QString &symbol, const QString &help, QWidget *parent = nullptr);
    QString symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString symbol_;
};
