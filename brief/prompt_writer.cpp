/*
 * Builds the prompt in two steps and saves it beside the brain's other files. input() takes the
 * settings, the time and the file paths; text() then reads those files and has the prompt put
 * together. text() is static and works from its Input alone, so it needs neither the brain nor the
 * clock. prompt() and write() run both steps in one go.
 */
#include "brief/prompt_writer.h"

#include "brief/prompts.h"
#include "brief/text_files.h"
#include "platform/defaults/safe_files.h"

#include <QDir>

// The brain and the clock are held by reference and must outlive the writer. An empty fenceCode is
// allowed: input() then uses Brief::newTag().
PromptWriter::PromptWriter(const Brain &brain, const Clock &clock, std::function<QString()> fenceCode, QLocale locale)
    : brain_(brain), clock_(clock), fenceCode_(std::move(fenceCode)), locale_(std::move(locale)) {}

QString PromptWriter::path() const { return QDir(brain_.dir()).filePath(QStringLiteral("brief-prompt.md")); }

QString PromptWriter::prompt(bool evening) const { return text(input(evening)); }

PromptWriter::Input PromptWriter::input(bool evening) const {
    const QDir dir(brain_.dir());
    const QDateTime now = clock_.now();
    Input input;
    input.evening = evening;
    input.in.name = brain_.d().string(QStringLiteral("personName")).valueOr(QString());
    input.in.place = brain_.d().string(QStringLiteral("placeName")).opt();
    input.in.fullDate = locale_.toString(brain_.cal().date(now), QLocale::LongFormat);
    input.in.code = fenceCode_ ? fenceCode_() : Brief::newTag();
    input.context = dir.filePath(QStringLiteral("context.json"));
    input.style = brain_.briefStyleURL();
    input.eveningStyle = brain_.eveningStyleURL();
    input.morningBrief = brain_.briefingURL();
    return input;
}

QString PromptWriter::text(Input input) {
    // An unreadable context becomes an empty JSON object, so the prompt is still made.
    input.in.context = BriefText::readUtf8(input.context).value_or(QStringLiteral("{}"));
    if (!input.evening) return Brief::jobPrompt(input.in, BriefText::readUtf8(input.style));
    return Brief::eveningPrompt(
        input.in, BriefText::readUtf8(input.eveningStyle).value_or(QString()),
        // Today's brief is the program's own file: never read through a link.
        BriefText::readUtf8(input.morningBrief, SafeFiles::maxFileBytes, BoundedRead::Links::refuse));
}

void PromptWriter::write(bool evening) const { BriefText::writeRegular(path(), prompt(evening).toUtf8()); }
