/*
 * Reads owner and mode bits, first of the script and then of the folder it is named in and the one
 * its file really lies in, and words the first fault found as the refusal.
 */
#include "brief/script_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace ScriptCheck {

namespace {

enum class Fault { none, owner, writable };

Fault faultOf(const QString &path) {
    struct stat st;
    // stat follows links, so a symlinked script is judged by the file it leads to, not by the
    // link's own mode.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return Fault::none;
    if (st.st_uid != ::getuid() && st.st_uid != 0) return Fault::owner;
    // Either bit is enough: mode 0775 is refused for its group bit, 0755 passes.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return Fault::writable;
    return Fault::none;
}

}  // namespace

std::optional<QString> refusal(const QString &path) {
    const QFileInfo script(path);
    const QString name = script.fileName();
    switch (faultOf(path)) {
        case Fault::owner:
            return name + QStringLiteral(" was not run because it belongs to another user");
        case Fault::writable:
            return name + QStringLiteral(" was not run because other users can write to it; chmod go-w ") + name +
                   QStringLiteral(" lets it run");
        case Fault::none:
            break;
    }
    QStringList folders{script.absolutePath()};
    const QString resolved = script.canonicalFilePath();
    // Empty when the path leads to no existing file; only the named folder is checked then.
    if (!resolved.isEmpty()) {
        const QString real = QFileInfo(resolved).absolutePath();
        // Both sides are resolved, so a folder that is itself a link to the real one isn't checked
        // twice; /a/brief.sh leading to /b/brief.sh adds /b.
        if (QFileInfo(folders.first()).canonicalFilePath() != real) folders << real;
    }
    for (const QString &folder : folders) {
        switch (faultOf(folder)) {
            case Fault::owner:
                return name + QStringLiteral(" was not run because its folder ") + folder +
                       QStringLiteral(" belongs to another user");
            case Fault::writable:
                return name + QStringLiteral(" was not run because other users can write to its folder ") + folder +
                       QStringLiteral("; chmod go-w on the folder lets it run");
            case Fault::none:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace ScriptCheck
