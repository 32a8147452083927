#pragma once
// A link opener that only records the addresses it is asked to open.

#include "workspace/brief_reader/link_opener.h"

#include <QList>

class RecordingLinkOpener final : public LinkOpener {
public:
    void open(const QUrl &url) override { opened.append(url); }
    QList<QUrl> opened;
};
