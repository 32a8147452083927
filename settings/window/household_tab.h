#pragma once

#include "engine/records.h"

#include <QList>
#include <QWidget>

class AppActions;
class Clipboard;
class HouseholdCalendar;
class Opener;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsModel;

// The Household tab of the settings window: the member's name on the shared
// calendar, the "Wrenfield Home" calendar (its state, its creation, how to
// share it) and this member's rooms, copied for the other member's AI setup.
class HouseholdTab final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        HouseholdCalendar &calendar;
        Clipboard &clipboard;
        Opener &opener;
    };

    HouseholdTab(SettingsModel &m, AppActions &app, Services s, QWidget *parent = nullptr);

    // The line under "Connected to …" for `times` distinct visit times.
    static QString visitsLine(int times);
    // The rooms of the catalog as "🍳 Kitchen reset · 🛁 Bathroom" (or the no-rooms text).
    static QString roomsLine(const QList<Activity> &rooms);

    void createCalendar();
    void copyRooms();
    void openCalendarFolder();
    // Reads the calendar state, the count and the rooms again.
    void refresh();

    QLineEdit *nameField() const { return name_; }
    QLabel *connectedLine() const { return connected_; }
    QLabel *visits() const { return visits_; }
    QPushButton *createButton() const { return create_; }
    QLabel *statusLine() const { return status_; }
    QLabel *rooms() const { return rooms_; }
    QPushButton *copyButton() const { return copy_; }
    // The sharing steps' heading and its numbered steps.
    QLabel *stepsHeading() const { return stepsHeading_; }
    const QList<QLabel *> &steps() const { return steps_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void build();

    SettingsModel &m_;
    AppActions &app_;
    Services s_;
    QString statusText_;  // the outcome of the last press of the create button
    bool copied_ = false;

    QLineEdit *name_ = nullptr;
    QWidget *connectedView_ = nullptr;
    QLabel *connected_ = nullptr;
    QLabel *visits_ = nullptr;
    QWidget *makeView_ = nullptr;
    QPushButton *create_ = nullptr;
    QLabel *status_ = nullptr;
    QLabel *rooms_ = nullptr;
    QLabel *stepsHeading_ = nullptr;
    QList<QLabel *> steps_;
    QPushButton *copy_ = nullptr;
};
