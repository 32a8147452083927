#pragma once

// What a text file the program shows must be, one notion for whoever writes,
// judges or shows it: UTF-8 text.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace ShownText {

// The bytes as text when they are valid UTF-8 (a leading byte order mark is
// dropped); nothing otherwise.
inline std::optional<QString> utf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Why the bytes are no text, in a few words ("it is not UTF-8 text"); empty
// when they are: valid UTF-8 with no control character of C0 but tab, line
// feed and carriage return (a NUL between the letters is UTF-16, or no text).
inline QString notText(const QByteArray &bytes) {
    const QString notUtf8 = QStringLiteral("it is not UTF-8 text");
    if (!utf8(bytes)) return notUtf8;
    for (const char b : bytes)
        if (uchar(b) < 0x20 && b != '\t' && b != '\n' && b != '\r')
            return notUtf8 + QString::asprintf(": it holds the control character U+%04X", unsigned(uchar(b)));
    return QString();
}

}  // namespace ShownText
