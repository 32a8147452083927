/*
 * Connects the Schedule tab's controls to the brain, the settings model, the relay settings and
 * the login item. Handlers carry a change out; refresh() brings the stored values back and blocks
 * the signals of the controls whose handlers would store them again. Change signals go through
 * scheduleRefresh(), which gathers them into one queued refresh while the tab is visible. Showing
 * the tab refreshes at once, and hiding it drops a queued refresh. The sync address and token are
 * checked and stored when editing ends, the place at each keystroke.
 */
#include "settings/window/schedule_tab.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "platform/autostart/login_item.h"
#include "platform/core/clock.h"
#include "kit/hour_label.h"
#include "settings/settings_model.h"
#include "settings/window/form_parts.h"
#include "settings/window/relay_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

using FormParts::Tone;

namespace {

// Each row carries its value as a qint64 in the item data. The handlers read that and pick()
// searches for it with the same type, so the row's text can change freely, as the capacity rows
// do.
QComboBox *picker(const QList<qint64> &values, const std::function<QString(qint64)> &label) {
    auto *box = new QComboBox;
    for (qint64 v : values) box->addItem(label(v), QVariant::fromValue(v));
    return box;
}

QString minutes(qint64 v) { return QString::number(v) + QStringLiteral(" min"); }

// The hours "Workday ends" offers.
const QList<qint64> kEndHours{14, 15, 16, 17, 18, 19, 20, 21};

}  // namespace

ScheduleTab::ScheduleTab(SettingsModel &m, Brain &b, AppActions &app, Services s, QWidget *parent)
    : QWidget(parent), m_(m), b_(b), app_(app), s_(s) {
    build();
    connect(&b_, &Brain::changed, this, &ScheduleTab::scheduleRefresh);
    connect(&s_.relay, &RelaySettings::changed, this, &ScheduleTab::scheduleRefresh);
    connect(&m_, &SettingsModel::catChanged, this, &ScheduleTab::scheduleRefresh);
    connect(&m_, &SettingsModel::placeChanged, this, &ScheduleTab::scheduleRefresh);
    // Called directly because scheduleRefresh() does nothing while the tab isn't visible yet.
    refresh();
}

// The scheduler is used here, so it has to outlive the tab. queued_ is 0 when nothing waits.
ScheduleTab::~ScheduleTab() { s_.scheduler.cancel(queued_); }

QString ScheduleTab::capacityLabel(qint64 blocks, qint64 workMin, qint64 breakMin) {
    // A block counts with its break: 14 blocks of 5 + 25 minutes are 420 minutes, shown as "14
    // blocks (≈ 7 h)". %g leaves out trailing zeros, so 6 blocks of 10 + 5 give 1.5.
    const double hours = double(blocks * (workMin + breakMin)) / 60.0;
    return QString::number(blocks) + QStringLiteral(" blocks (≈ ") + QString::asprintf("%g", hours) +
           QStringLiteral(" h)");
}

QString ScheduleTab::addressWarning() {
    return QStringLiteral("⚠️ Use an https:// address (http only for this computer).");
}

QString ScheduleTab::tokenWarning() {
    return QStringLiteral("⚠️ The sync token may hold only visible characters, no spaces.");
}

QString ScheduleTab::notKeptWarning(const QString &where) {
    return QStringLiteral("⚠️ The sync token wasn't kept: ") + where +
           QStringLiteral(" did not take it (its prompt was cancelled, or it is locked). Nothing asks for it again by "
                          "itself: enter the token again to try once more.");
}

void ScheduleTab::build() {
    QVBoxLayout *form = FormParts::form(this);

    // ---- Rhythm
    QVBoxLayout *rhythm = FormParts::section(form, QStringLiteral("Rhythm"));
    auto *rows = new QFormLayout;
    rhythm->addLayout(rows);
    mode_ = new QComboBox;
    // The item data is the string handed to setWorkMode() and looked up from workMode() in
    // refresh(); the visible text plays no part in either.
    mode_->addItem(QStringLiteral("⚡ Elastic Watcher (Agents)"), QStringLiteral("elastic"));
    mode_->addItem(QStringLiteral("🍅 Classic 5/25 Timer"), QStringLiteral("classic"));
    work_ = picker({1, 3, 5, 10, 15, 20, 25, 30, 45, 50}, minutes);
    break_ = picker({5, 10, 15, 20, 25, 30, 45, 60}, minutes);
    cap_ = picker({4, 6, 8, 10, 12, 14, 16, 18}, [](qint64 v) { return QString::number(v); });
    end_ = picker(kEndHours, [](qint64 h) { return hourLabel(double(h)); });
    rows->addRow(QStringLiteral("Work mode"), mode_);
    rows->addRow(QStringLiteral("Work block"), work_);
    rows->addRow(QStringLiteral("Break"), break_);
    rows->addRow(QStringLiteral("Daily capacity"), cap_);
    rows->addRow(QStringLiteral("Workday ends"), end_);
    weekends_ = new QCheckBox(QStringLiteral("Weekends are reset days (no work blocks)"));
    lock_ = new QCheckBox(QStringLiteral("Lock the screen when the workday ends"));
    rhythm->addWidget(weekends_);
    rhythm->addWidget(lock_);

    // Connected after the pickers are filled: the first item added to an empty combo box becomes
    // current and sends this signal, which would store a setting nobody chose.
    connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) app_.setWorkMode(mode_->itemData(i).toString());
    });
    // The setter is moved into the connection, since the local bindLength is gone once build()
    // returns.
    auto bindLength = [this](QComboBox *box, std::function<void(qint64)> set) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, set = std::move(set)](int i) {
            // Index -1 means no row is chosen. Its item data is invalid and converts to 0, which
            // would be stored as the length.
            if (i < 0) return;
            set(box->itemData(i).toLongLong());
            // Comes after the setter, so that the app finds the new value when it looks.
            app_.settingsChanged();
            scheduleRefresh();  // the capacity rows name the new lengths
        });
    };
    bindLength(work_, [this](qint64 v) { b_.setWorkMin(v); });
    bindLength(break_, [this](qint64 v) { b_.setBreakMin(v); });
    bindLength(cap_, [this](qint64 v) { b_.setCap(v); });
    bindLength(end_, [this](qint64 v) { b_.setWorkEnd(v); });
    // toggled is also sent for setChecked(), so code that only displays the state has to block
    // this box, as refresh() does.
    connect(weekends_, &QCheckBox::toggled, this, [this](bool on) {
        b_.setWeekendsOff(on);
        app_.settingsChanged();
    });
    connect(lock_, &QCheckBox::toggled, this, [this](bool on) {
        b_.setEveningLock(on);
        app_.settingsChanged();
    });

    // ---- Phone & Cloud Sync
    QVBoxLayout *sync = FormParts::section(form, QStringLiteral("Phone & Cloud Sync"));
    auto *fields = new QFormLayout;
    sync->addLayout(fields);
    url_ = new QLineEdit;
    token_ = new QLineEdit;
    token_->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("Sync URL (optional, e.g. https://relay.example.com)"), url_);
    fields->addRow(QStringLiteral("Sync token (optional)"), token_);
    // Written by commitURL() and commitToken() alone; a refresh leaves a standing warning as it
    // is.
    syncWarning_ = FormParts::line(QString(), Tone::warm);
    syncWarning_->hide();
    sync->addWidget(syncWarning_);
    notKept_ = FormParts::line(QString(), Tone::warm);
    notKept_->hide();
    sync->addWidget(notKept_);
    auto *statusRow = new QHBoxLayout;
    idle_ = FormParts::line(QStringLiteral("Syncs active breaks, your morning brief, and radar ideas with your phone."),
                            Tone::secondary);
    status_ = FormParts::line(QString(), Tone::accent);
    syncNow_ = new QPushButton(QStringLiteral("Sync now"));
    // idle_ and status_ share this place in the row: refreshSync() shows the first without
    // credentials and the second with them.
    statusRow->addWidget(idle_, 1);
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(syncNow_);
    sync->addLayout(statusRow);
    message_ = FormParts::line(QString(), Tone::secondary);
    sync->addWidget(message_);
    // Sent on Return and when the field loses focus, so a half-typed address isn't checked at each
    // key.
    connect(url_, &QLineEdit::editingFinished, this, &ScheduleTab::commitURL);
    connect(token_, &QLineEdit::editingFinished, this, &ScheduleTab::commitToken);
    connect(syncNow_, &QPushButton::clicked, this, [this] { app_.syncNow(); });

    // ---- Where you live
    QVBoxLayout *where = FormParts::section(form, QStringLiteral("Where you live (for sunrise and sunset)"));
    auto *placeRow = new QHBoxLayout;
    place_ = new QLineEdit;
    place_->setPlaceholderText(QStringLiteral("City, State or City, Country"));
    find_ = new QPushButton(QStringLiteral("Find"));
    placeRow->addWidget(place_, 1);
    placeRow->addWidget(find_);
    where->addLayout(placeRow);
    placeCaption_ = FormParts::line(QString(), Tone::secondary);
    where->addWidget(placeCaption_);
    connect(place_, &QLineEdit::textEdited, this, [this](const QString &t) {
        // Stored before refreshPlace(), which then finds field and model equal and doesn't set the
        // text under the cursor.
        m_.setPlace(t);
        refreshPlace();
    });
    connect(place_, &QLineEdit::returnPressed, this, &ScheduleTab::find);
    connect(find_, &QPushButton::clicked, this, &ScheduleTab::find);

    // ---- Focus
    QVBoxLayout *focus = FormParts::section(form, QStringLiteral("Focus"));
    guard_ = new QCheckBox(QStringLiteral("Focus guard: only work apps during work blocks"));
    guardNote_ = FormParts::line(QStringLiteral("Needs an X11 session"), Tone::secondary);
    auto *edit = new QPushButton(QStringLiteral("Edit allowed apps…"));
    focus->addWidget(guard_);
    focus->addWidget(guardNote_);
    focus->addWidget(edit, 0, Qt::AlignLeft);
    connect(guard_, &QCheckBox::toggled, this, [this](bool on) { b_.setFocusGuard(on); });
    connect(edit, &QPushButton::clicked, this, [this] { app_.editAllow(); });

    // ---- Computer
    QVBoxLayout *computer = FormParts::section(form, QStringLiteral("Computer"));
    login_ = new QCheckBox(QStringLiteral("Open Wrenfield at login"));
    // Read here and after each click; refresh() doesn't ask for the login state.
    login_->setChecked(s_.login.enabled());
    auto *ding = new QPushButton(QStringLiteral("Test the reminder ding (1 min)"));
    computer->addWidget(login_);
    computer->addWidget(ding, 0, Qt::AlignLeft);
    computer->addWidget(FormParts::line(QStringLiteral("Break-over alerts go through the reminder list, so they also "
                                                       "reach your phone when that list is synced."),
                                        Tone::secondary));
    // clicked comes from the user only, whereas toggled would also follow setChecked().
    connect(login_, &QCheckBox::clicked, this, &ScheduleTab::flipLogin);
    connect(ding, &QPushButton::clicked, this, [this] { app_.testDing(); });

    form->addStretch(1);
}

void ScheduleTab::scheduleRefresh() {
    // One waiting refresh covers the changes that follow it: a new work length may reach here
    // through Brain::changed and again from its handler, yet only the first call queues. A hidden
    // tab needs none, as showEvent() refreshes. This relies on after() returning a nonzero handle
    // and running the callback only after it has returned.
    if (queued_ || !isVisible()) return;
    QPointer<ScheduleTab> self(this);
    queued_ = s_.scheduler.after(0, [self] {
        // The pointer turns null when the tab is destroyed before the callback runs.
        if (!self) return;
        // Cleared before refresh(), so a change that comes during it can queue another one.
        self->queued_ = 0;
        if (self->isVisible()) self->refresh();
    });
}

void ScheduleTab::pick(QComboBox *box, qint64 value) {
    box->setCurrentIndex(box->findData(QVariant::fromValue(value)));  // none: no row chosen
}

// The hour the day ends at is always shown: one the picker does not offer (a
// setup answer may set 23) gets a row of its own, in order, until another
// hour is stored.
void ScheduleTab::pickWorkdayEnd(qint64 hour) {
    // Needs the signals of end_ blocked, as refresh() does: removing or inserting a row can change
    // the current index, and the handler would store that hour. It runs backwards because a
    // removal shifts the rows after it.
    for (int i = end_->count() - 1; i >= 0; --i) {
        const qint64 h = end_->itemData(i).toLongLong();
        // An extra row stays while its hour is the stored one: after 23 is replaced by 18, the row
        // for 23 goes.
        if (!kEndHours.contains(h) && h != hour) end_->removeItem(i);
    }
    if (end_->findData(QVariant::fromValue(hour)) < 0) {
        // Finds the first row that isn't earlier: 23 lands behind 21, at index 8, and 12 lands at
        // index 0.
        int at = 0;
        while (at < end_->count() && end_->itemData(at).toLongLong() < hour) ++at;
        end_->insertItem(at, hourLabel(double(hour)), QVariant::fromValue(hour));
    }
    pick(end_, hour);
}

void ScheduleTab::refresh() {
    ++refreshes_;
    const QList<QObject *> quiet{mode_, work_, break_, cap_, end_, weekends_, lock_, guard_};
    // A QSignalBlocker can't be copied, so the list holds shared pointers. The signals stay
    // blocked until the list goes at the end of refresh(), which also covers refreshSync() and
    // refreshPlace().
    QList<std::shared_ptr<QSignalBlocker>> blockers;
    for (QObject *o : quiet) blockers << std::make_shared<QSignalBlocker>(o);

    // A mode without a row gives index -1, and the box shows no choice.
    mode_->setCurrentIndex(mode_->findData(b_.workMode()));
    // The values as stored: one that is no option (work 7) chooses no row.
    const auto stored = [this](const QString &key, qint64 fallback) { return b_.d().integer(key).valueOr(fallback); };
    // The fallbacks 5, 25 and, below, 14 apply when the key yields no integer; each is a row of
    // its picker.
    pick(work_, stored(QStringLiteral("work"), 5));
    pick(break_, stored(QStringLiteral("break"), 25));
    pickWorkdayEnd(b_.workEnd());
    const qint64 w = b_.workMin(), k = b_.breakMin();
    // Only the texts change. The item data stays, so pick() still finds the stored capacity.
    for (int i = 0; i < cap_->count(); ++i) cap_->setItemText(i, capacityLabel(cap_->itemData(i).toLongLong(), w, k));
    pick(cap_, stored(QStringLiteral("cap"), 14));
    weekends_->setChecked(b_.weekendsOff());
    lock_->setChecked(b_.eveningLock());
    guard_->setChecked(b_.focusGuard());
    const bool guardWorks = app_.guardAvailable();
    // Without a working guard the box is greyed but still shows the stored choice, and the note
    // gives the reason.
    guard_->setEnabled(guardWorks);
    guardNote_->setVisible(!guardWorks);

    refreshSync();
    refreshPlace();
}

void ScheduleTab::refreshSync() {
    RelaySettings &r = s_.relay;
    // A field being edited keeps what is typed; only a committed value is read back.
    if (!url_->isModified() && url_->text() != r.syncURL()) url_->setText(r.syncURL());
    // The comparison keeps an unchanged text from being set again, which would move the cursor to
    // the end. setText() also clears the modified flag.
    if (!token_->isModified() && token_->text() != r.syncToken()) token_->setText(r.syncToken());
    // Asked once per pass, so the visibility, the host and the status text all speak of the same
    // address and token.
    const auto creds = r.credentials(s_.clock.now());
    idle_->setVisible(!creds);
    status_->setVisible(bool(creds));
    syncNow_->setVisible(bool(creds));
    if (creds) {
        const QString host = creds->baseURL.host().isEmpty() ? creds->baseURL.toString() : creds->baseURL.host();
        const QString source = creds->fromFallback ? QStringLiteral(" (auto-detected)") : QString();
        // Only the token's fingerprint goes into the text, not the token.
        const QString relay = host + source + QStringLiteral(" ") + r.fingerprint(creds->token);
        // Connected only once the relay answered; a relay that turns the token
        // away, or one that can't be reached, is said as a failure.
        if (const auto refused = r.relayRefuses(*creds)) {
            // arg() binds to the last literal alone, so a percent sign in the host or the
            // fingerprint isn't taken for a placeholder. A refusal with 401 ends in "(HTTP 401):
            // check it, or enter it again."
            status_->setText(QStringLiteral("⚠️ ") + host + source + QStringLiteral(" refuses the sync token ") +
                             r.fingerprint(creds->token) + QStringLiteral(" (HTTP %1): check it, or enter it again.")
                                                               .arg(*refused));
            FormParts::setTone(status_, Tone::warm);
        } else {
            // Reached only while no refusal stands, so a token that was turned away isn't also
            // reported as a plain failure.
            switch (r.relayAnswer(*creds)) {
                case RelaySettings::RelayAnswer::answered:
                    status_->setText(QStringLiteral("Connected to ") + relay);
                    FormParts::setTone(status_, Tone::accent);
                    break;
                case RelaySettings::RelayAnswer::failed:
                    status_->setText(QStringLiteral("⚠️ Not connected to ") + relay +
                                     QStringLiteral(": the last sync with it failed."));
                    FormParts::setTone(status_, Tone::warm);
                    break;
                case RelaySettings::RelayAnswer::notYet:
                    status_->setText(QStringLiteral("Not synced yet with ") + relay);
                    FormParts::setTone(status_, Tone::secondary);
                    break;
            }
        }
        syncNow_->setText(r.syncing() ? QStringLiteral("Syncing…") : QStringLiteral("Sync now"));
        // Off while a sync runs, so the button can't ask for a second one meanwhile.
        syncNow_->setEnabled(!r.syncing());
    }
    const bool notKept = r.tokenNotKept(RelaySettings::Token::sync);
    if (notKept) notKept_->setText(notKeptWarning(r.secretsDescription()));
    // Set with or without credentials, so the warning also shows when there is no usable address.
    notKept_->setVisible(notKept);
    const QString msg = r.lastStatusMessage();
    message_->setText(msg);
    message_->setVisible(!msg.isEmpty());
}

void ScheduleTab::refreshPlace() {
    if (place_->text() != m_.place()) place_->setText(m_.place());
    find_->setText(finding_ ? QStringLiteral("Finding…") : QStringLiteral("Find"));
    // Off during a search and while there is no place to look for.
    find_->setEnabled(!finding_ && !m_.place().isEmpty());
    // The message of the last search takes precedence over the coordinates, and stays until find()
    // clears it or a later search ends without one.
    if (placeMsg_) {
        placeCaption_->setText(*placeMsg_);
        FormParts::setTone(placeCaption_, Tone::warm);
        return;
    }
    // Whether a place name is stored decides the remark, not the coordinates. They are shown with
    // two decimals: 12.345678 and -7.891 give "Using 12.35, -7.89".
    const bool named = b_.d().string(QStringLiteral("placeName")).found();
    placeCaption_->setText(QString::asprintf("Using %.2f, %.2f", m_.cat().latitude, m_.cat().longitude) +
                           (named ? QString() : QStringLiteral(" (a guess from your time zone)")));
    FormParts::setTone(placeCaption_, Tone::secondary);
}

void ScheduleTab::commitURL() {
    // Only an edited field is stored: focus passing through writes nothing.
    if (!url_->isModified()) return;
    const QString text = url_->text().trimmed();
    // An empty text skips the check, because it is the way to remove the address.
    if (!text.isEmpty() && !s_.relay.allowedAddress(text)) {
        syncWarning_->setText(addressWarning());
        // The modified flag stays set on this path, so refreshSync() doesn't replace the refused
        // text and the next end of editing checks it again.
        syncWarning_->show();
        return;  // it stays in the field, not stored
    }
    syncWarning_->hide();
    // From here on refreshSync() may write the field, so outer spaces that were typed give way to
    // the stored address.
    url_->setModified(false);
    s_.relay.setSyncURL(text);
}

void ScheduleTab::commitToken() {
    if (!token_->isModified()) return;
    // Same steps as commitURL(): spaces pasted around the token are dropped here, while one inside
    // it is left for sendableToken() to judge.
    const QString text = token_->text().trimmed();
    if (!text.isEmpty() && !s_.relay.sendableToken(text)) {
        syncWarning_->setText(tokenWarning());
        syncWarning_->show();
        return;
    }
    syncWarning_->hide();
    token_->setModified(false);
    s_.relay.setSyncToken(text);
}

void ScheduleTab::find() {
    // The flag is set and the old message cleared before the search starts, so an answer that
    // comes before findPlace() returns isn't overwritten.
    finding_ = true;
    placeMsg_.reset();
    refreshPlace();
    QPointer<ScheduleTab> self(this);
    m_.findPlace([self](std::optional<QString> message) {
        if (!self) return;
        self->finding_ = false;
        // No message means the caption goes back to the coordinates in use.
        self->placeMsg_ = message;
        self->refreshPlace();
    });
}

void ScheduleTab::flipLogin(bool on) {
    // In the sandbox nothing is written, and the box springs back to the state read below.
    if (!s_.sandbox) s_.login.setEnabled(on);  // a failure shows as the state read back
    const QSignalBlocker quiet(login_);
    login_->setChecked(s_.login.enabled());
}

void ScheduleTab::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // Changes that came while the tab was hidden queued nothing, so they are caught up here at
    // once.
    refresh();
}

void ScheduleTab::hideEvent(QHideEvent *e) {
    QWidget::hideEvent(e);
    s_.scheduler.cancel(queued_);
    // Without this reset the cancelled handle would make scheduleRefresh() return early after the
    // next showing.
    queued_ = 0;
}
