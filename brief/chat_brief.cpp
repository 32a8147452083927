/*
 * Carries the brief out and back over the clipboard. Copying refreshes the context first, then
 * builds the request from the files and the stored name. Pasting sorts the clipboard text by kind,
 * and only an answer is saved and loaded into the model.
 */
#include "brief/chat_brief.h"

#include "brief/chat_texts.h"
#include "brief/text_files.h"
#include "platform/defaults/safe_files.h"

#include <QDir>

ChatBrief::ChatBrief(Brain &brain, Clipboard &clipboard, WriteContext writeContext)
    : brain_(brain), clipboard_(clipboard), writeContext_(std::move(writeContext)) {}

void ChatBrief::copyRequest() {
    // The callback holds `this`, so this object must still exist when the context has been
    // written.
    if (writeContext_)
        writeContext_([this] { copy(); });
    else
        copy();
}

void ChatBrief::copy() {
    // When the context cannot be read, the request still goes out, with an empty JSON object.
    const QString context =
        BriefText::readUtf8(QDir(brain_.dir()).filePath(QStringLiteral("context.json"))).value_or(QStringLiteral("{}"));
    const QString name = brain_.d().string(QStringLiteral("personName")).valueOr(QString());
    clipboard_.setText(Brief::briefRequest(BriefText::readUtf8(brain_.briefStyleURL()), context, name));
    brain_.setBriefMsg(Brief::copiedLine);
}

void ChatBrief::paste() {
    const Brief::Pasted pasted = Brief::readPaste(clipboard_.text());
    switch (pasted.kind) {
        case Brief::Pasted::Kind::nothing:
            brain_.setBriefMsg(Brief::nothingToPasteLine);
            return;
        case Brief::Pasted::Kind::request:
            brain_.setBriefMsg(Brief::requestNotAnswerLine);
            return;
        case Brief::Pasted::Kind::answer:
            break;
    }
    if (!BriefText::writeRegular(brain_.briefingURL(), pasted.text.toUtf8())) {
        brain_.setBriefMsg(Brief::pasteNotSavedLine);  // the file stays as it was
        return;
    }
    brain_.loadBriefing();
    brain_.setBriefMsg(QString());
}
