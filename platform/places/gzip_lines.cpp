/*
 * Inflates into one reused buffer and passes on everything up to the last newline in it. The
 * unfinished line left over moves to the front, and the next round of inflate() writes behind it.
 * The views handed to `eat` point into that buffer, so they hold only during the call.
 */
#include "platform/places/gzip_lines.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace {

constexpr int kPiece = 64 * 1024;  // below glibc's mmap bound: the buffers come from and go back to the heap

}  // namespace

bool forEachGzipLines(QByteArrayView compressed, const std::function<void(QByteArrayView)> &eat, QString *error) {
    const auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // zlib counts its input in a uInt; a larger size would be cut short by the cast below.
    if (compressed.size() > std::numeric_limits<uInt>::max()) return fail(QStringLiteral("too large"));

    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return fail(QStringLiteral("zlib could not start"));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());

    QByteArray text(kPiece, Qt::Uninitialized);
    qsizetype held = 0;  // bytes of an unfinished line at the start of `text`
    int status = Z_OK;
    while (status == Z_OK) {
        // Without more room avail_out would be 0 and inflate() could not go on.
        if (held == text.size()) text.resize(text.size() * 2);  // a line longer than a piece
        stream.next_out = reinterpret_cast<Bytef *>(text.data() + held);
        stream.avail_out = uInt(text.size() - held);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        const qsizetype filled = text.size() - qsizetype(stream.avail_out);
        if (status == Z_STREAM_END) {
            if (filled > 0) eat(QByteArrayView(text.constData(), filled));
            break;
        }
        const qsizetype lastNewline = QByteArrayView(text.constData(), filled).lastIndexOf('\n');
        if (lastNewline >= 0) {
            eat(QByteArrayView(text.constData(), lastNewline + 1));
            held = filled - (lastNewline + 1);
            // The rest can be longer than the distance it moves, so the ranges may overlap and
            // memcpy would not do.
            std::memmove(text.data(), text.constData() + lastNewline + 1, size_t(held));
        } else {
            held = filled;
        }
        // A full output buffer proves nothing, as zlib may still hold text to write out. Only
        // input used up with room left over means that nothing more will come.
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_BUF_ERROR;  // the data ended before the stream did
            break;
        }
    }
    const QString reason = stream.msg ? QString::fromLatin1(stream.msg) : QStringLiteral("truncated or not gzip");
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return fail(reason);
    return true;
}
