/*
 * Copies chosen members out of the top-level object of a JSON file without decoding it. pick reads
 * the file block by block and hands it byte by byte to a Follower, whose state says whether a
 * name, a colon or a value comes next. The bytes of a wanted value gather in value_ and join kept_
 * once the comma or brace after them arrives, which is why a member cut off by the end of the file
 * is missing from the result.
 */
#include "sync/top_level_members.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace TopLevelMembers {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Follows the text one byte at a time; `kept` gathers the wanted members.
class Follower {
public:
    Follower(const QList<QByteArray> &names, qint64 maxBytes) : names_(names), maxBytes_(maxBytes) {
        // Bounds name_: when the longest wanted name has 4 bytes, a name in the file is stored up
        // to 5, enough to differ from all the wanted ones.
        for (const QByteArray &n : names) longest_ = std::max(longest_, n.size());
    }

    bool done() const { return state_ == State::done; }
    QByteArray result() const { return '{' + kept_ + '}'; }

    void step(char c) {
        if (inString_) {
            const bool closes = !escaped_ && c == '"';
            // An escape covers one byte: after two backslashes the flag is clear again, so a quote
            // that follows closes the string.
            escaped_ = !escaped_ && c == '\\';
            inString_ = !closes;
            if (state_ == State::name) {
                if (closes)
                    state_ = State::colon;
                else if (name_.size() <= longest_)
                    name_ += c;
            } else {
                take(c);
            }
            return;
        }
        switch (state_) {
            case State::before:
                if (c == '{')
                    state_ = State::nameOrEnd;
                else if (!blank(c))
                    state_ = State::done;  // no object
                return;
            case State::nameOrEnd:
                if (c == '"') {
                    inString_ = true;
                    name_.clear();
                    state_ = State::name;
                } else if (!blank(c)) {
                    state_ = State::done;  // the end, or no JSON
                }
                return;
            case State::colon:
                if (c == ':') {
                    state_ = State::value;
                    taking_ = names_.contains(name_);
                    value_.clear();
                    depth_ = 0;
                } else if (!blank(c)) {
                    state_ = State::done;
                }
                return;
            case State::value:
                // Inside [1,2] depth_ is 1, so that comma belongs to the value and doesn't end it.
                if (depth_ == 0 && (c == ',' || c == '}')) {
                    if (taking_) keep();
                    state_ = c == ',' ? State::nameOrEnd : State::done;
                    return;
                }
                if (c == '"')
                    inString_ = true;
                else if (c == '{' || c == '[')
                    ++depth_;
                else if (c == '}' || c == ']')
                    --depth_;
                take(c);
                // A ] with nothing open: the member is dropped, as keep isn't reached.
                if (depth_ < 0) state_ = State::done;
                return;
            case State::name:
            case State::done:
                return;
        }
    }

private:
    enum class State { before, nameOrEnd, name, colon, value, done };

    // The size of the result with `more` bytes of members added.
    qint64 sizeWith(qsizetype more) const { return 2 + kept_.size() + (kept_.isEmpty() ? 0 : 1) + more; }

    void take(char c) {
        if (!taking_) return;
        value_ += c;
        if (sizeWith(value_.size()) > maxBytes_) {  // it cannot fit, whatever follows
            // The value is still followed to its end, so later, smaller members can be kept.
            taking_ = false;
            value_.clear();
        }
    }

    void keep() {
        const QByteArray member = '"' + name_ + "\":" + value_.trimmed();
        // Two members of 5 bytes each come to 2 + 5 + 1 + 5 = 13 with the braces and the comma.
        if (sizeWith(member.size()) > maxBytes_) return;
        if (!kept_.isEmpty()) kept_ += ',';
        kept_ += member;
    }

    // A reference, so the list must outlive the Follower.
    const QList<QByteArray> &names_;
    const qint64 maxBytes_;
    qsizetype longest_ = 0;
    State state_ = State::before;
    bool inString_ = false, escaped_ = false, taking_ = false;
    int depth_ = 0;  // within the value being read
    QByteArray name_, value_, kept_;
};

}  // namespace

QByteArray pick(int fd, const QList<QByteArray> &names, qint64 maxBytes) {
    Follower follower(names, maxBytes);
    char buf[65536];
    off_t at = 0;
    while (!follower.done()) {
        // Reads at an offset of its own, so the descriptor's position neither matters nor moves. A
        // read error other than EINTR ends the loop as the end of the file does.
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
        for (ssize_t i = 0; i < n && !follower.done(); ++i) follower.step(buf[i]);
    }
    return follower.result();
}

}  // namespace TopLevelMembers
