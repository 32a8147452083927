#pragma once
// Where a clicked link of the brief goes: the desktop's default handler in the program,
// a recording fake in tests. Only addresses InlineMarkdown::opens accepts reach it.

#include <QUrl>

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const QUrl &url) = 0;
};

// Hands the address to the desktop (xdg-open through QDesktopServices).
class DesktopLinkOpener final : public LinkOpener {
public:
    void open(const QUrl &url) override;
};
