#pragma once

#include <QString>

// A store call refused: the reason goes to the caller's error text, if any.
inline bool refuse(QString *error, const QString &why) {
    if (error) *error = why;
    return false;
}
