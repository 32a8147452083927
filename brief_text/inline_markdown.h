#pragma once
// One line of the brief's inline Markdown: strong and emphasis (`**`, `__`, `*`, `_`),
// strikethrough (`~~`), code spans and links. Block syntax is not read, raw HTML and image
// syntax show as typed, and a delimiter without its partner shows as typed. Only links
// to http, https and mailto addresses become links; any other link shows its label as
// plain text. One pass over the line, linear in its length whatever it holds.

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

struct InlineRun {
    qsizetype start = 0;  // in InlineText::text
    qsizetype length = 0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
    QUrl link;  // empty: not a link

    bool sameLook(const InlineRun &o) const {
        return bold == o.bold && italic == o.italic && strike == o.strike && code == o.code && link == o.link;
    }
};

// The text to show and its runs, which cover it from start to end in order.
struct InlineText {
    QString text;
    QList<InlineRun> runs;
};

namespace InlineMarkdown {
InlineText parse(QStringView line);
// True for the addresses a link may open: http and https with a host, and mailto.
bool opens(const QUrl &url);
}  // namespace InlineMarkdown
