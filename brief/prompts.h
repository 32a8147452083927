#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The instructions for one brief. What did not come from the program (the
// style, the day's data, this morning's brief) sits in fenced blocks whose
// BEGIN and END lines carry a code drawn for each prompt; the data rule tells
// the AI that only lines with that code delimit data.
namespace Brief {

extern const QString format;         // the rules of form, and bold for each day's pick
extern const QString noRepeats;      // the "alreadyUsed" rule
extern const QString fallbackStyle;  // when the user has no style text
extern const QString reply;          // the reply is the brief alone

// A new fence code: 8 upper-case hexadecimal digits of a random UUID.
QString newTag();

// The data rule for the code.
QString dataRule(const QString &code);

// "----- BEGIN <label> [<code>] -----", the trimmed body, the END line.
QString block(const QString &label, const QString &body, const QString &code);

// What a prompt is written from; `fullDate` is today as the user's locale writes
// it in full (date only).
struct PromptInput {
    QString name;                  // empty: not named
    std::optional<QString> place;  // absent or empty: "where I live"
    QString context;               // the text of "context.json"
    QString fullDate;
    QString code;  // the fence code of this prompt
};

// The morning prompt; `style` absent or blank gives the fallback style.
QString jobPrompt(const PromptInput &in, const std::optional<QString> &style);

// The evening prompt; `style` as given (empty gives an empty block), `morning`
// this morning's brief ("(none today)" when absent).
QString eveningPrompt(const PromptInput &in, const QString &style, const std::optional<QString> &morning);

}  // namespace Brief
