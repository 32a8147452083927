#pragma once

#include "brief/prompts.h"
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

    // The same in steps, for a caller that makes the text on another thread:
    // what the prompt takes from the settings, then the text, with what it
    // takes from the files.
    struct Input {
        bool evening = false;
        Brief::PromptInput in;                               // all but the context
        QString context, style, eveningStyle, morningBrief;  // the files' paths
    };
    Input input(bool evening) const;
    static QString text(Input input);

private:
    const Brain &brain_;
    const Clock &clock_;
    std::function<QString()> fenceCode_;
    QLocale locale_;
};
