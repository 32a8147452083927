#include "brief/prompt_writer.h"

#include "brief/prompts.h"
#include "brief/text_files.h"
#include "platform/defaults/safe_files.h"

#include <QDir>

PromptWriter::PromptWriter(const Brain &brain, const Clock &clock, std::function<QString()> fenceCode, QLocale locale)
    : brain_(brain), clock_(clock), fenceCode_(std::move(fenceCode)), locale_(std::move(locale)) {}

QString PromptWriter::path() const { return QDir(brain_.dir()).filePath(QStringLiteral("brief-prompt.md")); }

QString PromptWriter::prompt(bool evening) const {
    const QDir dir(brain_.dir());
    const QDateTime now = clock_.now();
    Brief::PromptInput in;
    in.name = brain_.d().string(QStringLiteral("personName")).valueOr(QString());
    in.place = brain_.d().string(QStringLiteral("placeName")).opt();
    in.context = BriefText::readUtf8(dir.filePath(QStringLiteral("context.json"))).value_or(QStringLiteral("{}"));
    in.fullDate = locale_.toString(brain_.cal().date(now), QLocale::LongFormat);
    in.code = fenceCode_ ? fenceCode_() : Brief::newTag();
    if (!evening) return Brief::jobPrompt(in, BriefText::readUtf8(brain_.briefStyleURL()));
    return Brief::eveningPrompt(
        in, BriefText::readUtf8(brain_.eveningStyleURL()).value_or(QString()),
        // Today's brief is the program's own file: never read through a link.
        BriefText::readUtf8(brain_.briefingURL(), SafeFiles::maxFileBytes, BoundedRead::Links::refuse));
}

void PromptWriter::write(bool evening) const { BriefText::writeRegular(path(), prompt(evening).toUtf8()); }
