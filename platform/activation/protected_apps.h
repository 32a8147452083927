#pragma once

#include <QString>
#include <QStringList>

// Applications the focus guard never hides, whatever the allow list says: the
// desktop shell and its panels, screen lockers and password prompts. Ids are
// lower-cased window classes or executable names; a trailing "*" matches a prefix.
const QStringList &protectedApps();
bool isProtectedApp(const QString &id);
