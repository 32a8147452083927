#include "brief/extract.h"

#include "brief/text_files.h"

#include <cstring>

namespace Brief {

std::optional<QString> extract(QString output) {
    // The kept lines are moved forward over the dropped ones, in place: a
    // large output is not copied.
    const QString fence = QStringLiteral("```");
    QChar *data = output.data();
    const qsizetype size = output.size();
    qsizetype write = 0;
    bool titled = false;
    for (qsizetype at = 0; at <= size;) {
        qsizetype end = output.indexOf(QLatin1Char('\n'), at);
        if (end < 0) end = size;
        const QStringView line(data + at, end - at);
        const qsizetype from = at;
        at = end + 1;
        if (BriefText::trimSpacesTabs(line).startsWith(fence)) continue;
        if (!titled) {
            if (!line.startsWith(QStringLiteral("# "))) continue;
            titled = true;
        } else {
            data[write++] = QLatin1Char('\n');  // before `from`: a dropped line break made room
        }
        std::memmove(data + write, data + from, size_t(end - from) * sizeof(QChar));
        write += end - from;
    }
    if (!titled) return std::nullopt;
    output.truncate(write);
    output = std::move(output).trimmed();
    if (!BriefText::longerThan(output, 40)) return std::nullopt;
    output.append(QLatin1Char('\n'));
    return output;
}

}  // namespace Brief
