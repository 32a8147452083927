/*
 * Copies the text character by character while tracking whether the walk is inside a string and
 * which kind of quote opened it. That state decides whether a quote, a slash or a comma is syntax
 * or content. The result isn't checked here: the setup parser calls this after a strict parse has
 * failed, then parses the mended text again.
 */
#include "brief/setup/json_repair.h"

namespace {

constexpr char16_t kLeftQuote = u'\u201C';
constexpr char16_t kRightQuote = u'\u201D';

// The direction isn't looked at, so a string opened and closed by the same curly quote still pairs
// up.
bool curly(QChar c) { return c == QChar(kLeftQuote) || c == QChar(kRightQuote); }

bool space(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The index of the first character at or after `i` that is neither white
// space nor part of a "//" comment.
qsizetype skipSpaceAndComments(const QString &s, qsizetype i) {
    const qsizetype n = s.size();
    while (i < n) {
        if (space(s[i])) {
            ++i;
        } else if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
            while (i < n && s[i] != QLatin1Char('\n')) ++i;
        } else {
            break;
        }
    }
    // This can be the text's size, so the caller tests it before indexing.
    return i;
}

}  // namespace

QString JsonRepair::repair(const QString &s) {
    enum class In { nothing, plain, typographic };
    QString out;
    out.reserve(s.size());
    In in = In::nothing;
    bool escaped = false;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        // JSON allows no raw line feed in a string, so after a missing closing quote the state
        // starts afresh on the next line.
        if (c == QLatin1Char('\n')) {
            in = In::nothing;
            escaped = false;
            out += c;
            continue;
        }
        if (in != In::nothing) {
            if (escaped) {
                escaped = false;
                out += c;
            } else if (c == QLatin1Char('\\')) {
                escaped = true;
                out += c;
            } else if (c == QLatin1Char('"') || (in == In::typographic && curly(c))) {
                in = In::nothing;
                out += QLatin1Char('"');
            } else {
                out += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            in = In::plain;
            out += c;
        } else if (curly(c)) {
            in = In::typographic;
            out += QLatin1Char('"');
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
            while (i + 1 < n && s[i + 1] != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char(',')) {
            // With "[1, // one" and "]" on the next line, this lands on the bracket and the comma
            // goes; the comment itself is dropped when the walk gets to it.
            const qsizetype next = skipSpaceAndComments(s, i + 1);
            if (next < n && (s[next] == QLatin1Char('}') || s[next] == QLatin1Char(']'))) continue;
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}
