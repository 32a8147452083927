#pragma once

#include <QString>

// A desktop notification: a title and a body shown by the desktop's
// notification service.
class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows it now. Returns false when no notification could be shown.
    virtual bool notify(const QString &title, const QString &body) = 0;
};
