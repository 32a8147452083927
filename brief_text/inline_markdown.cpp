/*
 * Turns one line of inline Markdown into plain text plus runs of equal look, without editing the
 * source. A left-to-right scan only records decisions against source positions: which characters
 * to hide, where each look starts and ends, and which spans are links. Backtick runs are indexed
 * before that scan, because a code span is settled at its opening run and nothing inside it may be
 * read as a mark. A last pass over the characters applies the records and builds the result. Marks
 * that find no partner are never hidden, so they show as typed.
 */
#include "brief_text/inline_markdown.h"

#include <algorithm>
#include <array>
#include <vector>

namespace InlineMarkdown {
namespace {
bool isAsciiPunct(QChar c) {
    const char16_t u = c.unicode();
    return u < 128 && ((u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126));
}

bool isPunct(QChar c) { return isAsciiPunct(c) || c.isPunct() || c.isSymbol(); }

// One line's worth of marks on the source characters, turned into text and runs at the end.
class Parser {
public:
    // The difference table has one entry more than the line has characters, because a range may
    // end at n_ and its -1 is stored there.
    explicit Parser(QStringView s) : s_(s), n_(s.size()), hidden_(n_, 0), diff_(size_t(n_ + 1)) {}

    InlineText run() {
        indexBacktickRuns();
        qsizetype i = 0;
        while (i < n_) {
            const QChar c = s_[i];
            // Both characters are consumed, so the escaped one starts no mark. Before anything but
            // ASCII punctuation, or at the end of the line, the backslash shows.
            if (c == u'\\' && i + 1 < n_ && isAsciiPunct(s_[i + 1])) {
                hidden_[i] = 1;
                i += 2;
            } else if (c == u'`') {
                i = codeSpan(i);
            } else if (c == u'*' || c == u'_' || c == u'~') {
                i = delimiterRun(i);
            } else if (c == u'!' && i + 1 < n_ && s_[i + 1] == u'[') {
                brackets_.push_back({i, true, stackSizes()});
                i += 2;
            } else if (c == u'[') {
                brackets_.push_back({i, false, stackSizes()});
                i += 1;
            } else if (c == u']') {
                i = closeBracket(i);
            } else {
                ++i;
            }
        }
        return result();
    }

private:
    enum Mark { Bold, Italic, Strike, Code, Literal, MarkCount };
    struct Opener {
        qsizetype start;
        qsizetype remaining;
    };
    struct Bracket {
        qsizetype pos;
        bool image;
        // The depth of each delimiter stack when the bracket was met; openers above it were pushed
        // inside the link text.
        std::array<size_t, 3> sizes;
    };
    struct Link {
        qsizetype from, to;
        QUrl url;
    };

    // Adds 1 where a look starts and takes it back where it ends, so ranges may nest or overlap;
    // result() sums the entries up.
    void mark(Mark m, qsizetype from, qsizetype to) {
        if (from >= to) return;
        diff_[size_t(from)][m] += 1;
        diff_[size_t(to)][m] -= 1;
    }
    void hide(qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) hidden_[size_t(k)] = 1;
    }

    // The first ")" and the first space at or after `from`. Asked at growing positions only,
    // so each search resumes where the last one stopped: one pass over the line in all.
    qsizetype nextClose(qsizetype from) {
        if (close_ < from) {
            close_ = from;
            while (close_ < n_ && s_[close_] != u')') ++close_;
        }
        return close_;
    }
    qsizetype nextSpace(qsizetype from) {
        if (space_ < from) {
            space_ = from;
            while (space_ < n_ && !s_[space_].isSpace()) ++space_;
        }
        return space_;
    }

    // Backtick runs (an escaped backtick starts none) and, for each, the next run of the same length.
    void indexBacktickRuns() {
        for (qsizetype k = 0; k < n_;) {
            if (s_[k] == u'\\' && k + 1 < n_ && isAsciiPunct(s_[k + 1])) {
                k += 2;
            } else if (s_[k] == u'`') {
                qsizetype e = k;
                while (e < n_ && s_[e] == u'`') ++e;
                ticks_.push_back({k, e - k});
                k = e;
            } else {
                ++k;
            }
        }
        nextSame_.assign(ticks_.size(), -1);
        std::vector<std::pair<qsizetype, qsizetype>> lastByLength;  // length -> run index, small
        // Going from the last run to the first, lastByLength holds the nearest run to the right
        // for each length. In "`a``b`" the lengths are 1, 2, 1: the first run points to the third,
        // and the other two keep -1.
        for (qsizetype r = qsizetype(ticks_.size()) - 1; r >= 0; --r) {
            const qsizetype len = ticks_[size_t(r)].remaining;
            auto it =
                std::find_if(lastByLength.begin(), lastByLength.end(), [&](const auto &p) { return p.first == len; });
            if (it != lastByLength.end()) {
                nextSame_[size_t(r)] = it->second;
                it->second = r;
            } else if (lastByLength.size() < 64) {
                lastByLength.push_back({len, r});
            } else {
                nextSame_[size_t(r)] = -1;  // absurdly many lengths: later ones show as typed
            }
        }
    }

    // Returns where the scan goes on. Runs that the scan has jumped over, such as those in a
    // link's destination, are passed first, so tick_ only moves forward.
    qsizetype codeSpan(qsizetype i) {
        while (tick_ < ticks_.size() && ticks_[tick_].start < i) ++tick_;
        if (tick_ >= ticks_.size() || ticks_[tick_].start != i) return i + 1;  // escaped: not a run
        const qsizetype len = ticks_[tick_].remaining;
        const qsizetype close = nextSame_[tick_];
        // Without a partner the whole run is stepped over, so its later backticks are not tried as
        // shorter runs.
        if (close < 0) {
            ++tick_;
            return i + len;
        }
        const Opener &end = ticks_[size_t(close)];
        qsizetype from = i + len;
        qsizetype to = end.start;
        hide(i, from);
        hide(to, to + len);
        const QStringView content = s_.mid(from, to - from);
        // One space is dropped at each end, but not when the content is all spaces: "`` a ``"
        // shows "a", and "` `" keeps its space.
        if (content.size() >= 2 && content.front() == u' ' && content.back() == u' ' &&
            content.count(u' ') != content.size()) {
            hide(from, from + 1);
            hide(to - 1, to);
        }
        mark(Code, from, to);
        tick_ = size_t(close) + 1;
        return to + len;
    }

    static int stackOf(QChar c) { return c == u'*' ? 0 : (c == u'_' ? 1 : 2); }

    qsizetype delimiterRun(qsizetype i) {
        const QChar c = s_[i];
        qsizetype j = i;
        while (j < n_ && s_[j] == c) ++j;
        const qsizetype count = j - i;
        if (c == u'~' && count != 2) return j;
        const QChar prev = i > 0 ? s_[i - 1] : QChar(u' ');
        const QChar next = j < n_ ? s_[j] : QChar(u' ');
        // A run can open when text follows it and close when text precedes it; line ends count as
        // spaces. The stars in "2 * 3" do neither.
        const bool left = !next.isSpace() && (!isPunct(next) || prev.isSpace() || isPunct(prev));
        const bool right = !prev.isSpace() && (!isPunct(prev) || next.isSpace() || isPunct(next));
        bool canOpen = left;
        bool canClose = right;
        if (c == u'_') {
            // An underscore between letters is both left and right, so it neither opens nor
            // closes, and "snake_case_name" stays as typed.
            canOpen = left && (!right || isPunct(prev));
            canClose = right && (!left || isPunct(next));
        }
        std::vector<Opener> &stack = stacks_[size_t(stackOf(c))];
        qsizetype used = 0;
        if (canClose) {
            // Pairs with the innermost opener first, using up its marks from the inside out. For
            // "***a***" the first turn takes 2 and marks 3 to 4 bold, the second takes 1 and marks
            // 1 to 6 italic. An opener with marks left stays on the stack for a later closer.
            while (used < count && !stack.empty()) {
                Opener &o = stack.back();
                const qsizetype take = c == u'~' ? 2 : ((count - used >= 2 && o.remaining >= 2) ? 2 : 1);
                const qsizetype contentFrom = o.start + o.remaining;
                const qsizetype contentTo = i + used;
                hide(contentFrom - take, contentFrom);
                hide(contentTo, contentTo + take);
                mark(c == u'~' ? Strike : (take == 2 ? Bold : Italic), contentFrom, contentTo);
                o.remaining -= take;
                used += take;
                if (o.remaining == 0) stack.pop_back();
            }
        }
        // Only the marks not spent on closing can open, so the start moves past the used ones.
        if (used < count && canOpen) stack.push_back({i + used, count - used});
        return j;
    }

    std::array<size_t, 3> stackSizes() const { return {stacks_[0].size(), stacks_[1].size(), stacks_[2].size()}; }
    // Forgets openers left unmatched inside a link's text, so a later closer cannot pair with them
    // across the link's end.
    void dropOpenersAfter(const std::array<size_t, 3> &sizes) {
        for (size_t k = 0; k < 3; ++k)
            if (stacks_[k].size() > sizes[k]) stacks_[k].resize(sizes[k]);
    }

    qsizetype closeBracket(qsizetype i) {
        if (brackets_.empty()) return i + 1;
        const Bracket o = brackets_.back();
        // Popped before the destination is checked: a "[" is used up by the first "]" that reaches
        // it, link or not.
        brackets_.pop_back();
        // The destination: "(" right after "]", then no space up to the first ")".
        if (i + 1 >= n_ || s_[i + 1] != u'(') return i + 1;
        const qsizetype close = nextClose(i + 2);
        // A close of n_ means there is no ")". The scan then resumes just after "]", so the
        // would-be destination is read as ordinary text.
        if (close >= n_ || nextSpace(i + 2) < close) return i + 1;
        dropOpenersAfter(o.sizes);
        if (o.image) {
            // An image shows exactly as typed, since Literal overrides hidden characters and other
            // looks in result(). Earlier brackets stay, so a link around the image can still form.
            mark(Literal, o.pos, close + 1);
            return close + 1;
        }
        hide(o.pos, o.pos + 1);
        hide(i, close + 1);
        const QUrl url(s_.mid(i + 2, close - i - 2).toString(), QUrl::StrictMode);
        // An address that opens() refuses still loses its brackets and destination; its text shows
        // without a link.
        if (opens(url)) links_.push_back({o.pos + 1, i, url});
        brackets_.clear();  // no link inside a link: earlier "[" show as typed
        return close + 1;
    }

    InlineText result() const {
        InlineText out;
        out.text.reserve(n_);
        std::array<int, MarkCount> depth{};
        // Links are stored left to right and do not overlap, so one forward cursor is enough.
        size_t link = 0;
        for (qsizetype k = 0; k < n_; ++k) {
            for (int m = 0; m < MarkCount; ++m) depth[size_t(m)] += diff_[size_t(k)][size_t(m)];
            const bool literal = depth[Literal] > 0;
            if (hidden_[size_t(k)] && !literal) continue;
            while (link < links_.size() && links_[link].to <= k) ++link;
            InlineRun r;
            r.start = out.text.size();
            r.length = 1;
            if (!literal) {
                r.bold = depth[Bold] > 0;
                r.italic = depth[Italic] > 0;
                r.strike = depth[Strike] > 0;
                r.code = depth[Code] > 0;
                if (link < links_.size() && links_[link].from <= k) r.link = links_[link].url;
            }
            out.text.append(s_[k]);
            // Hidden characters add nothing to the text, so pieces of equal look on both sides of
            // a removed mark join into one run.
            if (!out.runs.isEmpty() && out.runs.back().sameLook(r))
                out.runs.back().length += 1;
            else
                out.runs.append(r);
        }
        return out;
    }

    QStringView s_;
    qsizetype n_;
    std::vector<char> hidden_;
    std::vector<std::array<int, MarkCount>> diff_;
    qsizetype close_ = -1, space_ = -1;
    std::vector<Opener> ticks_;  // start and length of each backtick run
    std::vector<qsizetype> nextSame_;
    size_t tick_ = 0;
    std::array<std::vector<Opener>, 3> stacks_;
    std::vector<Bracket> brackets_;
    std::vector<Link> links_;
};
}  // namespace

InlineText parse(QStringView line) { return Parser(line).run(); }

// Accepts only mailto with a non-empty path, and http or https with a host; a relative address has
// no scheme and is refused.
bool opens(const QUrl &url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
}  // namespace InlineMarkdown
