#pragma once

#include "platform/opener/opener.h"

#include <QList>

// Records what it was asked to open, in order, and opens nothing.
class RecordingOpener final : public Opener {
public:
    bool open(const QUrl &url) override {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};
