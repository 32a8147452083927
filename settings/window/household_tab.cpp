/*
 * Builds the Household tab's widgets once and afterwards changes only their texts, visibility and
 * enabled states. Household and catalog signals lead to refresh(), which reads the calendar
 * service, the brain's household list and the catalog afresh. The create and copy handlers record
 * their outcome in a member and then call refresh() too, so the widgets showing it are written in
 * one place. Showing the tab and pressing the create button also ask the app for new household
 * data. The model, the app and the services are held by reference and have to outlive the tab.
 */
#include "settings/window/household_tab.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "platform/clipboard/clipboard.h"
#include "platform/opener/opener.h"
#include "settings/settings_model.h"
#include "settings/window/form_parts.h"
#include "settings/window/household_calendar.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

using FormParts::Size;
using FormParts::Tone;

HouseholdTab::HouseholdTab(SettingsModel &m, AppActions &app, Services s, QWidget *parent)
    : QWidget(parent), m_(m), app_(app), s_(s) {
    // Has to come first: refresh() uses the labels and buttons made here, and their pointers are
    // null until then.
    build();
    connect(&app_.brain(), &Brain::householdChanged, this, &HouseholdTab::refresh);
    connect(&m_, &SettingsModel::catChanged, this, &HouseholdTab::refresh);
    refresh();
}

// Zero and negative counts share the explanatory text. A count of 1 gives "1 room from the rest of
// the house this week.", a count of 3 gives "3 rooms from …".
QString HouseholdTab::visitsLine(int times) {
    if (times <= 0)
        return QStringLiteral(
            "Nothing from anyone else yet. Once the other person accepts the share and cleans a room, "
            "it shows up here.");
    return QString::number(times) + QStringLiteral(" room") + (times == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" from the rest of the house this week.");
}

QString HouseholdTab::roomsLine(const QList<Activity> &rooms) {
    if (rooms.isEmpty())
        return QStringLiteral(
            "You have no rooms yet. Rooms are activities whose id starts with clean- (your AI setup "
            "makes them).");
    QStringList parts;
    // Keeps the order of the list it is given; the space is added even when an activity has no
    // emoji.
    for (const Activity &a : rooms) parts << a.emoji + QLatin1Char(' ') + a.name;
    return parts.join(QStringLiteral(" · "));
}

void HouseholdTab::build() {
    QVBoxLayout *form = FormParts::form(this);

    QVBoxLayout *intro = FormParts::section(form, QString());
    QLabel *introText = FormParts::line(
        QStringLiteral("Live with someone who also uses Wrenfield? Share one calendar and your spinners split the "
                       "cleaning: a room one of you is on, or did this week, doesn't come up for the other; a rough "
                       "room comes back for whoever spins next; and while one of you is cleaning, the other's spinner "
                       "leans toward a different room so you clean at the same time."),
        Tone::secondary);
    FormParts::setSize(introText, Size::callout);
    intro->addWidget(introText);

    QVBoxLayout *you = FormParts::section(form, QStringLiteral("You"));
    auto *rows = new QFormLayout;
    // The name is read once, here. refresh() leaves this field alone, so a household or catalog
    // signal can't replace what is being typed.
    name_ = new QLineEdit(s_.calendar.memberName());
    rows->addRow(QStringLiteral("Your name (shown on the shared calendar)"), name_);
    you->addLayout(rows);
    // Typed names are stored keystroke by keystroke; loading one writes nothing.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString &t) { s_.calendar.setMemberName(t); });
    // Return stores the field's text even when nothing was edited, a case textEdited doesn't
    // report.
    connect(name_, &QLineEdit::returnPressed, this, [this] { s_.calendar.setMemberName(name_->text()); });

    QVBoxLayout *shared = FormParts::section(form, QStringLiteral("The shared calendar"));
    // This view and makeView_ below sit in the same section; refresh() shows exactly one of them,
    // depending on whether the shared calendar exists.
    connectedView_ = new QWidget;
    auto *connectedLayout = new QVBoxLayout(connectedView_);
    // The wrapper widget would otherwise add its own margins and set these lines in from the rest
    // of the section.
    connectedLayout->setContentsMargins(0, 0, 0, 0);
    connected_ = FormParts::line(QString(), Tone::accent);
    visits_ = FormParts::line(QString(), Tone::secondary);
    FormParts::setSize(visits_, Size::caption);
    connectedLayout->addWidget(connected_);
    connectedLayout->addWidget(visits_);
    shared->addWidget(connectedView_);

    makeView_ = new QWidget;
    auto *makeLayout = new QVBoxLayout(makeView_);
    makeLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *onlyOne = FormParts::line(QStringLiteral(
        "Only ONE of you creates it. If someone already shared “Wrenfield Home” with you, don't press this: accept "
        "their invite instead (it's in your calendar account or your email), and it connects by itself once it syncs "
        "into your calendar folder."));
    FormParts::setSize(onlyOne, Size::callout);
    makeLayout->addWidget(onlyOne);
    create_ = new QPushButton(QStringLiteral("Create the “Wrenfield Home” calendar"));
    makeLayout->addWidget(create_, 0, Qt::AlignLeft);
    status_ = FormParts::line(QString(), Tone::warm);
    FormParts::setSize(status_, Size::caption);
    makeLayout->addWidget(status_);
    shared->addWidget(makeView_);
    connect(create_, &QPushButton::clicked, this, &HouseholdTab::createCalendar);

    // The steps: a column of captions in the secondary tone under a bold callout heading.
    auto *steps = new QVBoxLayout;
    steps->setSpacing(4);
    stepsHeading_ = FormParts::line(QStringLiteral("Then, in your calendar account:"), Tone::secondary);
    FormParts::setSize(stepsHeading_, Size::callout);
    // Copied after setSize(), so the bold font keeps the callout size.
    QFont bold = stepsHeading_->font();
    bold.setBold(true);
    stepsHeading_->setFont(bold);
    steps->addWidget(stepsHeading_);
    for (const char *step :
         {"1. Sync “Wrenfield Home” to your calendar account (vdirsyncer), then share it there.",
          "2. Add the other person's email, give them edit access, and save.",
          "3. They accept the invite (calendar account or email) and sync it into a calendar folder Wrenfield reads, "
          "and that's it. Their Wrenfield finds it by name."}) {
        // The steps hold curly quotes in UTF-8, so they have to be decoded as such.
        QLabel *line = FormParts::line(QString::fromUtf8(step), Tone::secondary);
        FormParts::setSize(line, Size::caption);
        steps->addWidget(line);
        // Kept only for steps(); the layout's widget owns the labels.
        steps_ << line;
    }
    shared->addLayout(steps);
    auto *open = new QPushButton(QStringLiteral("Open Calendar Folder"));
    shared->addWidget(open, 0, Qt::AlignLeft);
    connect(open, &QPushButton::clicked, this, &HouseholdTab::openCalendarFolder);

    QVBoxLayout *roomsSection = FormParts::section(form, QStringLiteral("Rooms"));
    rooms_ = FormParts::line(QString());
    FormParts::setSize(rooms_, Size::callout);
    // Made without a text: refresh() picks the label from copied_, and the constructor calls it
    // before the tab can be seen.
    copy_ = new QPushButton;
    roomsSection->addWidget(rooms_);
    roomsSection->addWidget(copy_, 0, Qt::AlignLeft);
    QLabel *match = FormParts::line(QStringLiteral("Rooms match by id, or by the room's name if the ids differ "
                                                   "(“Kitchen reset” and “Deep-clean the kitchen” are the same room)."),
                                    Tone::secondary);
    FormParts::setSize(match, Size::caption);
    roomsSection->addWidget(match);
    connect(copy_, &QPushButton::clicked, this, &HouseholdTab::copyRooms);

    // Takes up the spare height, so the sections stay together at the top.
    form->addStretch(1);
}

void HouseholdTab::refresh() {
    // Asked once per pass, so the visibility of both views and the texts below come from the same
    // answer.
    const auto home = s_.calendar.homeCalendar();
    connectedView_->setVisible(bool(home));
    makeView_->setVisible(!home);
    if (home) {
        connected_->setText(QStringLiteral("✔ Connected to “") + home->title + QStringLiteral("” (") + home->source +
                            QStringLiteral(")"));
        // Counts distinct times in milliseconds, not records: three entries at 09:00, 09:00 and
        // 10:30 of one day give "2 rooms". The connected view is hidden without a calendar, so its
        // texts are left as they were then.
        QSet<qint64> times;
        for (const Done &d : app_.brain().household()) times.insert(d.at.toMSecsSinceEpoch());
        visits_->setText(visitsLine(int(times.size())));
    }
    status_->setText(statusText_);
    // An empty line is hidden, so it takes no space before the create button's first press.
    status_->setVisible(!statusText_.isEmpty());

    QList<Activity> rooms;
    // Engine::isRoom() decides what a room is; the rooms stay in catalog order.
    for (const Activity &a : m_.cat().activities)
        if (Engine::isRoom(a)) rooms << a;
    rooms_->setText(roomsLine(rooms));
    copy_->setText(copied_ ? QStringLiteral("Copied ✓")
                           : QStringLiteral("Copy my rooms (for the other person's AI setup)"));
    // Without rooms there is nothing to hand over, so the button is off. copyRooms() itself
    // doesn't check this.
    copy_->setEnabled(!rooms.isEmpty());
}

// Access is looked at only after a failed attempt, to choose the message: not made but granted
// points to the folder, not made and not granted points to the missing access.
void HouseholdTab::createCalendar() {
    const auto made = s_.calendar.makeHomeCalendar();
    if (made)
        statusText_ = QStringLiteral("Made it. Now share it (below).");
    else if (s_.calendar.calendarGranted())
        statusText_ = QStringLiteral("Couldn't make it. Is the calendar folder there and writable?");
    else
        statusText_ = QStringLiteral("Wrenfield needs Calendar access first (a calendar folder it can read).");
    // The refresh() below shows what is known by now; if the new household data arrives later,
    // householdChanged runs it again.
    app_.refreshHousehold();
    refresh();
}

void HouseholdTab::copyRooms() {
    // The calendar service gets the whole catalog, not the rooms filtered in refresh().
    s_.clipboard.setText(s_.calendar.roomList(m_.cat()));
    // Set before refresh(), which chooses the button's text from it.
    copied_ = true;
    refresh();
}

void HouseholdTab::openCalendarFolder() {
    // The folder, not the calendar program: nothing starts one without a file,
    // and an .ics handed to it would be imported again.
    const auto home = s_.calendar.homeCalendar();
    // The root serves two cases: no shared calendar, and a shared one that names no folder.
    const QString folder = home && !home->folder.isEmpty() ? home->folder : s_.calendar.calendarRoot();
    // With neither folder known nothing is opened. fromLocalFile() keeps characters such as # or ?
    // as part of the path, where parsing the string as a URL would cut it there.
    if (!folder.isEmpty()) s_.opener.open(QUrl::fromLocalFile(folder));
}

void HouseholdTab::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // Asked again at each showing, so the tab doesn't rely on data fetched when it was built.
    app_.refreshHousehold();
    refresh();
}
