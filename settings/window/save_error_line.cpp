/*
 * Shows the model's current save error as a warning line and hides itself while there is none,
 * reading the error at construction and at each saveErrorChanged.
 */
#include "settings/window/save_error_line.h"

#include "kit/theme.h"
#include "settings/settings_model.h"

SaveErrorLine::SaveErrorLine(SettingsModel &m, QWidget *parent) : QLabel(parent), m_(m) {
    // The reason is inserted as it comes, so it must not be read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setContentsMargins(4, 0, 4, 8);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, warm());
    setPalette(p);
    connect(&m, &SettingsModel::saveErrorChanged, this, &SaveErrorLine::refresh);
    // Catches an error that was there before this label connected.
    refresh();
}

QString SaveErrorLine::textFor(const QString &reason) {
    return QStringLiteral(
               "⚠️ Couldn't save activities.json: %1. Your changes stay here and are saved with the next "
               "change.")
        .arg(reason);
}

void SaveErrorLine::refresh() {
    const QString reason = m_.saveError();
    setText(reason.isEmpty() ? QString() : textFor(reason));
    setVisible(!reason.isEmpty());
}
