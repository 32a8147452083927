#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

// Inflates gzip-compressed text a piece at a time and hands `eat` whole lines
// (each piece ends with a newline, except the text's own last line), so no
// more than a piece of the text is ever held. False, with the reason in
// `error`, when the data is not one whole gzip stream; `eat` may have seen part
// of the text by then.
bool forEachGzipLines(QByteArrayView compressed, const std::function<void(QByteArrayView)> &eat, QString *error);
