#include "platform/defaults/save_reports.h"

#include <QSet>
#include <cstdio>

namespace SaveReports {

namespace {
QSet<QString> &failing() {
    static QSet<QString> paths;
    return paths;
}
}  // namespace

void failed(const QString &path, const QString &reason) {
    if (failing().contains(path)) return;
    failing().insert(path);
    std::fprintf(stderr, "wrenfield: cannot save %s (%s); carrying on, and it is saved whole once saving works again\n",
                 qPrintable(path), qPrintable(reason));
}

void succeeded(const QString &path) {
    if (!failing().remove(path)) return;
    std::fprintf(stderr, "wrenfield: %s is saved again\n", qPrintable(path));
}

bool isFailing(const QString &path) { return failing().contains(path); }

}  // namespace SaveReports
