#pragma once

#include <QLabel>

class SettingsModel;

// The line that says the last save of the activities failed, and why; hidden
// while the last save went through.
class SaveErrorLine final : public QLabel {
    Q_OBJECT
public:
    explicit SaveErrorLine(SettingsModel &m, QWidget *parent = nullptr);
    // The line for a failure reason.
    static QString textFor(const QString &reason);

private:
    void refresh();
    SettingsModel &m_;
};
