#pragma once

#include "model/brain.h"
#include "platform/core/clock.h"

#include <QLocale>
#include <QString>

#include <functional>

// "brief-prompt.md": the morning or the evening prompt, from the files and
// settings as they are now, with a new fence code each time.
class PromptWriter {
public:
    PromptWriter(const Brain &brain, const Clock &clock, std::function<QString()> fenceCode,
                 QLocale locale = QLocale::system());

    // The prompt's text.
    QString prompt(bool evening) const;
    // Writes it atomically; a failure leaves the old file.
    void write(bool evening) const;
    QString path() const;

private:
    const Brain &brain_;
    const Clock &clock_;
    std::function<QString()> fenceCode_;
    QLocale locale_;
};
