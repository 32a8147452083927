/*
 * Reads and writes the desktop clipboard through QClipboard in its Clipboard mode alone, so the
 * mouse selection that X11 keeps apart is neither read nor changed.
 */
#include "platform/clipboard/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

std::optional<QString> QtClipboard::text() const {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

void QtClipboard::setText(const QString &text) {
    QClipboard *board = QGuiApplication::clipboard();
    board->clear(QClipboard::Clipboard);
    board->setText(text, QClipboard::Clipboard);
}

void QtClipboard::setSecretText(const QString &text) {
    QClipboard *board = QGuiApplication::clipboard();
    board->clear(QClipboard::Clipboard);
    // No parent and no delete: setMimeData below takes ownership of the object.
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    board->setMimeData(data, QClipboard::Clipboard);
}
