#include "brief/extract.h"

#include "brief/text_files.h"

#include <QStringList>

namespace Brief {

std::optional<QString> extract(const QString &output) {
    const QString fence = QStringLiteral("```");
    QStringList kept;
    qsizetype title = -1;
    for (const QStringView line : QStringView(output).split(QLatin1Char('\n'))) {
        if (BriefText::trimSpacesTabs(line).startsWith(fence)) continue;
        if (title < 0 && line.startsWith(QStringLiteral("# "))) title = kept.size();
        if (title >= 0) kept.append(line.toString());
    }
    if (title < 0) return std::nullopt;
    const QString brief = kept.join(QLatin1Char('\n')).trimmed();
    if (!BriefText::longerThan(brief, 40)) return std::nullopt;
    return brief + QLatin1Char('\n');
}

}  // namespace Brief
