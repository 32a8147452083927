/*
 * Builds the request for a chat AI and sorts the text that comes back. Both directions share
 * `requestMarker`: briefRequest() places it before the data, and readPaste() looks for it to
 * notice that the user pasted the request itself. Neither function touches the clipboard or a
 * file.
 */
#include "brief/chat_texts.h"

#include "brief/prompts.h"
#include "brief/text_files.h"

#include <QStringList>

namespace Brief {

const QString requestMarker = QStringLiteral("Today's data from Wrenfield");
const QString copiedLine = QStringLiteral("Copied. Paste it into your AI, then copy its answer and press Paste brief.");
const QString nothingToPasteLine = QStringLiteral("Nothing to paste yet. Copy your AI's answer first.");
const QString requestNotAnswerLine = QStringLiteral("That's the request, not the answer. Paste it into your AI first.");
const QString pasteNotSavedLine =
    QStringLiteral("\u26A0\uFE0F The brief couldn't be saved. Your AI's answer is still on the clipboard.");

QString briefRequest(const std::optional<QString> &style, const QString &context, const QString &name) {
    // A style of blanks counts as none, so it falls back just as an absent one does.
    const QString trimmed = style ? style->trimmed() : QString();
    return QStringLiteral("Write my Wrenfield morning brief for today") +
           (name.isEmpty() ? QString() : QStringLiteral(", ") + name) +
           QStringLiteral(
               ". I'll read it on a full-screen page while I do my morning checklist. It's about my life, not my "
               "job.\n\nHow I want it:\n") +
           (trimmed.isEmpty() ? fallbackStyle : trimmed) + QStringLiteral("\n\n") + format +
           QStringLiteral(
               " Reply with just the brief, so I can paste it straight in. Look up today's weather where I live if "
               "you can.\n\n") +
           noRepeats + QStringLiteral("\n\n") + requestMarker +
           QStringLiteral(
               " (calendar, sunrise and sunset, yesterday's log and notes, rooms, computer time, "
               "alreadyUsed):\n```json\n") +
           context + QStringLiteral("\n```");
}

Pasted readPaste(const std::optional<QString> &clipboard) {
    if (!clipboard) return {};
    QString text = clipboard->trimmed();
    // Measured after trimming: 40 characters give `nothing`, 41 go on.
    if (!BriefText::longerThan(text, 40)) return {};
    const QString fence = QStringLiteral("```");
    if (text.startsWith(fence)) {
        QStringList lines = text.split(QLatin1Char('\n'));
        lines.removeFirst();
        // This also drops fence lines inside the answer, but keeps what stood between them. An
        // indented fence stays, since the lines are not trimmed one by one.
        lines.removeIf([&](const QString &line) { return line.startsWith(fence); });
        // A fence around nothing (or next to nothing) is no answer.
        text = lines.join(QLatin1Char('\n')).trimmed();
        if (!BriefText::longerThan(text, 40)) return {};
    }
    // Looked for anywhere in the text, so an answer that quotes the marker is taken for the
    // request too.
    if (text.contains(requestMarker)) return {Pasted::Kind::request, {}};
    return {Pasted::Kind::answer, text};
}

}  // namespace Brief
