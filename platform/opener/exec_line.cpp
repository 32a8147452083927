/*
 * Converts between an Exec line and an argument list. Reading replaces the field codes with
 * shell-quoted text and then has GLib split the whole line, so the entry's own quoting and that of
 * the inserted values are undone in one pass. Writing quotes each argument so that this pass gives
 * it back unchanged.
 */
#include "platform/opener/exec_line.h"

#include <QFile>
#include <QUrl>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <glib.h>
#pragma pop_macro("signals")

namespace {

QByteArray quoted(const QByteArray &text) {
    gchar *q = g_shell_quote(text.constData());
    QByteArray out(q);
    g_free(q);
    return out;
}

}  // namespace

std::optional<QList<QByteArray>> execLine(const ExecEntry &entry, const QString &file) {
    const QByteArray exec = entry.exec.toUtf8();
    if (exec.trimmed().isEmpty()) return std::nullopt;
    QByteArray line;
    bool fileGiven = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        // A "%" that ends the line has no code after it and is kept as it is.
        if (exec[i] != '%' || i + 1 == exec.size()) {
            line += exec[i];
            continue;
        }
        switch (exec[++i]) {
            case 'f':
            case 'F':
                if (!fileGiven) line += quoted(QFile::encodeName(file));
                fileGiven = true;
                break;
            case 'u':
            case 'U':
                if (!fileGiven) line += quoted(QUrl::fromLocalFile(file).toEncoded());
                fileGiven = true;
                break;
            case 'i':
                // The space stands outside the quotes, so this becomes two arguments.
                if (!entry.icon.isEmpty()) line += "--icon " + quoted(entry.icon.toUtf8());
                break;
            case 'c':
                line += quoted(entry.name.toUtf8());
                break;
            case 'k':
                line += quoted(QFile::encodeName(entry.path));
                break;
            case '%':
                line += '%';
                break;
            default:  // deprecated (%d %D %n %N %v %m) or unknown
                break;
        }
    }
    // For "view" and /tmp/a b the line becomes view '/tmp/a b', which splits into two arguments.
    if (!fileGiven) line += ' ' + quoted(QFile::encodeName(file));

    gint argc = 0;
    gchar **argv = nullptr;
    if (!g_shell_parse_argv(line.constData(), &argc, &argv, nullptr)) return std::nullopt;
    QList<QByteArray> out;
    for (gint i = 0; i < argc; ++i) out << QByteArray(argv[i]);
    g_strfreev(argv);
    return out;
}

QByteArray execValue(const QList<QByteArray> &argv) {
    QByteArray out;
    for (const QByteArray &arg : argv) {
        // An empty argument is quoted as '', so out is empty only before the first one.
        if (!out.isEmpty()) out += ' ';
        // Doubling keeps execLine from taking a "%" for a field code: 50% is written '50%%' and
        // read back as 50%.
        out += quoted(arg).replace('%', "%%");
    }
    return out;
}
