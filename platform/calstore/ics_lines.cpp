/*
 * Rewrites calendar text in one pass: each physical line is cut off, joined to the content line
 * before it when it starts with a blank, and written through one lambda that folds as it goes. The
 * length and column counters outlast a physical line, so the new folds don't depend on the old
 * ones.
 */
#include "platform/calstore/ics_lines.h"

#include <algorithm>
#include <cstring>

namespace IcsLines {

std::optional<QByteArray> refolded(const QByteArray &text) {
    constexpr qsizetype kWidth = 75;
    QByteArray out;
    out.reserve(text.size() + text.size() / (kWidth - 1) * 3 + 2);
    qsizetype lineBytes = 0;  // of the content line being written
    qsizetype column = 0;     // bytes on the physical line being written
    auto append = [&](const char *s, qsizetype n) {
        lineBytes += n;
        while (n > 0) {
            if (column >= kWidth) {
                const bool inSequence = (uchar(*s) & 0xC0) == 0x80;
                // A four-byte character may start at byte 75, so a line can reach 78 bytes; a
                // longer run of continuation bytes is folded regardless.
                if (inSequence && column < kWidth + 3) {
                    out.append(*s++);
                    --n;
                    ++column;
                    continue;
                }
                out.append("\r\n ", 3);
                // The blank counts as a column: 80 ASCII bytes become 75, then the blank and 5.
                column = 1;
            }
            const qsizetype take = std::min(n, kWidth - column);
            out.append(s, take);
            s += take;
            n -= take;
            column += take;
        }
    };
    const char *p = text.constData();
    const char *const end = p + text.size();
    bool first = true;
    while (p < end) {
        const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = newline ? newline : end;
        const char *lineEnd = stop > p && stop[-1] == '\r' ? stop - 1 : stop;
        // A blank opening the very first line has nothing to continue, so it stays.
        if (!first && p < lineEnd && (*p == ' ' || *p == '\t')) {
            ++p;  // a continuation: the break and the blank go
        } else {
            if (!first) out.append("\r\n", 2);
            first = false;
            lineBytes = 0;
            column = 0;
        }
        append(p, lineEnd - p);
        if (lineBytes > kMaxLineBytes) return std::nullopt;
        p = newline ? newline + 1 : end;
    }
    if (!first) out.append("\r\n", 2);
    return out;
}

}  // namespace IcsLines
