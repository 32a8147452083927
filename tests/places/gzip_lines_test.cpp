/*
 * Compresses sample text in memory and feeds it to forEachGzipLines. The first test glues the
 * pieces back together and checks that they rebuild the text, that each piece before the end
 * closes on a newline, and that there is more than one. The second wants false and an error text
 * for half a stream, plain text and no bytes.
 */
#include "platform/places/gzip_lines.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QByteArray gzip(const QByteArray &text) {
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream; a buffer of that size lets one Z_FINISH call
    // complete, and total_out then trims it.
    QByteArray out(int(deflateBound(&stream, uLong(text.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Lines of many lengths, some longer than a piece, the last without a newline.
QByteArray manyLines() {
    QByteArray text;
    for (int i = 0; i < 20000; ++i) text += QByteArray::number(i) + '\t' + QByteArray(i % 97, 'x') + '\n';
    text += QByteArray(200000, 'y') + '\n';
    text += "last line";
    return text;
}

TEST(GzipLines, HandsOnWholeLinesThatAddUpToTheText) {
    const QByteArray text = manyLines();
    QByteArray seen;
    int pieces = 0;
    bool allWhole = true;
    QString error;
    const bool ok = forEachGzipLines(
        gzip(text),
        [&](QByteArrayView piece) {
            ++pieces;
            seen += piece.toByteArray();
            // The piece is already counted in seen, so the one that completes the text is exempt:
            // its last line has no newline.
            if (seen.size() < text.size() && !piece.endsWith('\n')) allWhole = false;
        },
        &error);
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(seen, text);
    EXPECT_TRUE(allWhole);
    EXPECT_GT(pieces, 1);
}

TEST(GzipLines, ACutOrForeignStreamIsAnError) {
    const QByteArray whole = gzip(manyLines());
    for (const QByteArray &bad : {whole.first(whole.size() / 2), QByteArray("not compressed\n"), QByteArray()}) {
        QString error;
        EXPECT_FALSE(forEachGzipLines(
            bad, [](QByteArrayView) {}, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

}  // namespace
