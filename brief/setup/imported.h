#pragma once

#include "engine/records.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace AISetup {

// A parsed setup answer: the finished catalog, the user's other answers as
// written, and one line saying what was read.
struct Imported {
    Catalog catalog;
    std::optional<QString> name;
    std::optional<QString> place;
    std::optional<QString> brief;
    QJsonObject settings;  // the answer's "settings" object, unchanged
    QString summary;
};

// Why an answer could not be used: one of the fixed messages below.
struct ImportError {
    QString msg;
};

// The parser's messages, in the order of the steps that give them.
QString noJsonMessage();
QString notParsingMessage();
QString noActivitiesMessage();
QString noReadableActivityMessage();
QString roundTripMessage();

}  // namespace AISetup
