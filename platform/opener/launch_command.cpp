/*
 * Turns a desktop entry into a program and its arguments. The Exec value is first split into
 * arguments and the field codes are filled in afterwards, one argument at a time, so a file name
 * with spaces or quotes is never split again. A terminal, when the entry asks for one, is put in
 * front last, and the first item of the finished list becomes the program.
 */
#include "platform/opener/launch_command.h"

#include "platform/opener/key_file.h"

namespace {

// The Exec value split into arguments: spaces separate them; inside double quotes
// a backslash keeps the next '"', '`', '$' or '\' as it is. Nothing for an open quote.
std::optional<QStringList> split(const QString &exec) {
    QStringList args;
    QString arg;
    // `inArg` is kept apart from `arg` being empty, so that "" in the Exec value still yields an
    // empty argument.
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"') {
                // Closing a quote does not end the argument: a"b c"d comes out as the single
                // argument ab cd.
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                arg += exec[++i];
            } else {
                arg += c;
            }
        } else if (c == u' ' || c == u'\t') {
            if (inArg) args << arg;
            arg.clear();
            inArg = false;
        } else if (c == u'"') {
            quoted = inArg = true;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inArg) args << arg;
    return args;
}

}  // namespace

std::optional<LaunchCommand> launchCommand(const QString &entryPath, const QString &file) {
    const auto main = KeyFile::read(entryPath).value(QStringLiteral("Desktop Entry"));
    const std::optional<QStringList> exec = split(main.value(QStringLiteral("Exec")));
    // A missing Exec key reads as an empty string and splits into no arguments, so it ends here
    // just as an open quote does.
    if (!exec || exec->isEmpty()) return std::nullopt;
    QStringList args;
    bool fileTaken = false;
    for (const QString &arg : *exec) {
        // Only an argument that is exactly %i can become two. Inside a longer argument, %i falls
        // through to the codes that are dropped.
        if (arg == u"%i") {
            if (const QString icon = main.value(QStringLiteral("Icon")); !icon.isEmpty())
                args << QStringLiteral("--icon") << icon;
            continue;
        }
        QString out;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            // A percent sign at the very end has no code after it and is kept as text.
            if (arg[i] != u'%' || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            const QChar code = arg[++i];
            if (QStringLiteral("fFuU").contains(code)) {
                out += file;
                fileTaken = true;
            } else if (code == u'c') {
                out += main.value(QStringLiteral("Name"));
            } else if (code == u'k') {
                out += entryPath;
            } else if (code == u'%') {
                out += u'%';
            }  // the deprecated codes and unknown ones are dropped
        }
        // An argument that was only a code with nothing to put in goes.
        if (!out.isEmpty() || arg.isEmpty()) args << out;
    }
    // With Exec "viewer --new" and the file "/a b.txt", the arguments become viewer, --new and "/a
    // b.txt".
    if (!fileTaken) args << file;
    if (main.value(QStringLiteral("Terminal")) == u"true")
        args = QStringList{QStringLiteral("x-terminal-emulator"), QStringLiteral("-e")} + args;
    LaunchCommand command;
    command.program = args.takeFirst();
    command.arguments = args;
    command.workingDirectory = main.value(QStringLiteral("Path"));
    return command;
}
