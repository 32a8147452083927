// The Schedule tab on fakes: the rhythm pickers and what each writes, the
// coalesced refresh, the relay fields and status row, the place search and
// the start at login (on the real autostart entry in a temporary folder).
#include "settings_rig.h"
#include "platform/autostart/xdg_autostart.h"
#include "settings/window/form_parts.h"
#include "settings/window/schedule_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The tab refers to the rig's fakes, so it is declared after the rig and destroyed before it.
struct ScheduleFixture : ::testing::Test {
    SettingsRig rig;
    std::unique_ptr<ScheduleTab> tab;

    // Without `login` the rig's own fake entry is used; the login tests pass a real one. `sandbox`
    // tells the tab that it must not write outside its own data.
    void make(LoginItem *login = nullptr, bool sandbox = false) {
        tab = std::make_unique<ScheduleTab>(
            *rig.model, *rig.brain, *rig.actions,
            ScheduleTab::Services{rig.relay, login ? *login : rig.login, rig.clock, rig.scheduler, sandbox});
        tab->show();
        // Runs what showing the tab has queued, so a test starts from a settled tab and counts
        // only its own refreshes.
        rig.scheduler.runDue();
    }
    // Real key presses mark the field as edited, which setText() would not, and Return then ends
    // the edit. The tab stores edited fields only, so both parts are needed.
    void typeInto(QLineEdit *field, const QString &text) {
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

// A block counts with its break, the last one too: 18 × (50 + 60) = 1980 minutes, which is 33
// hours, and 4 × (5 + 25) = 120 minutes, which is 2. Hours that do not come out even keep six
// digits: 14 × 110 = 1540 minutes gives 25.6667.
TEST(ScheduleTabLabels, CapacityRowsNameTheHoursOfTheBlocks) {
    struct Case {
        qint64 blocks, work, brk;
        const char *label;
    };
    for (const Case &c : {Case{18, 50, 60, "18 blocks (≈ 33 h)"}, Case{14, 50, 60, "14 blocks (≈ 25.6667 h)"},
                          Case{4, 5, 25, "4 blocks (≈ 2 h)"}, Case{14, 5, 25, "14 blocks (≈ 7 h)"}})
        EXPECT_EQ(ScheduleTab::capacityLabel(c.blocks, c.work, c.brk), QString::fromUtf8(c.label)) << c.label;
}

TEST_F(ScheduleFixture, CapacityRowsFollowTheStoredLengths) {
    rig.brain->setWorkMin(50);
    rig.brain->setBreakMin(60);
    make();
    // Rows are found by their stored number, not by their text, as the text is what changes with
    // the lengths.
    EXPECT_EQ(tab->capacity()->itemText(tab->capacity()->findData(QVariant::fromValue<qint64>(18))),
              QString::fromUtf8("18 blocks (≈ 33 h)"));
    tab->workBlock()->setCurrentIndex(tab->workBlock()->findData(QVariant::fromValue<qint64>(5)));
    tab->breakLength()->setCurrentIndex(tab->breakLength()->findData(QVariant::fromValue<qint64>(25)));
    // Both picks are followed by one run of the scheduler; the labels are rebuilt in that queued
    // refresh, not in the picks themselves.
    rig.scheduler.runDue();
    EXPECT_EQ(tab->capacity()->itemText(tab->capacity()->findData(QVariant::fromValue<qint64>(4))),
              QString::fromUtf8("4 blocks (≈ 2 h)"));
}

// Three kinds of setting are told apart by their calls: the work mode goes through a call of its
// own, lengths and weekends are stored and then announced with settingsChanged, and the focus
// guard is stored without telling the controller.
TEST_F(ScheduleFixture, WorkModeGoesToTheControllerOnlyAndLengthsStoreThenTellIt) {
    make();
    tab->workMode()->setCurrentIndex(1);
    // The list is compared whole, so no settingsChanged may come along with the mode.
    EXPECT_EQ(rig.actions->calls, QStringList{"setWorkMode(classic)"});

    rig.actions->calls.clear();
    tab->workBlock()->setCurrentIndex(tab->workBlock()->findData(QVariant::fromValue<qint64>(45)));
    EXPECT_EQ(rig.brain->workMin(), 45);
    EXPECT_EQ(rig.actions->calls, QStringList{"settingsChanged"});

    rig.actions->calls.clear();
    tab->weekendsOff()->click();
    // Weekends off is on to begin with, so this click turns it off.
    EXPECT_FALSE(rig.brain->weekendsOff());
    EXPECT_EQ(rig.actions->calls, QStringList{"settingsChanged"});

    rig.actions->calls.clear();
    tab->focusGuard()->click();
    EXPECT_TRUE(rig.brain->focusGuard());
    EXPECT_TRUE(rig.actions->calls.isEmpty());
}

TEST_F(ScheduleFixture, AStoredValueThatIsNoOptionChoosesNoRowAndStaysStored) {
    // Written straight into the defaults, past the checks of the pickers: 7 minutes is not
    // offered, and "Classic" differs from the known "classic" by its capital.
    rig.defaults.setInt("work", 7);
    rig.defaults.setString("workMode", "Classic");
    make();
    // An index of -1 is Qt's way of saying that no row is chosen.
    EXPECT_EQ(tab->workBlock()->currentIndex(), -1);
    EXPECT_EQ(tab->workMode()->currentIndex(), -1);
    // Picking another setting and then refreshing are the two moments at which an empty picker
    // could write a row of its own over the stored value.
    tab->breakLength()->setCurrentIndex(0);
    rig.brain->setWorkEnd(18);  // the day model changes: a refresh
    rig.scheduler.runDue();
    EXPECT_EQ(rig.defaults.integer("work").valueOr(0), 7);
    EXPECT_EQ(rig.defaults.string("workMode").valueOr(""), "Classic");
    EXPECT_EQ(tab->workBlock()->currentIndex(), -1);
    // The empty choice must not be taken for a pick of the other mode either.
    EXPECT_FALSE(rig.actions->calls.contains("setWorkMode(elastic)"));
}

// "Workday ends" shows the hour the day ends at, also one it does not offer
// (a setup answer may store 23), in its place among the rows; the hour stays
// stored until another is picked, and then its row goes.
TEST_F(ScheduleFixture, WorkdayEndsShowsTheStoredHourAlsoOneItDoesNotOffer) {
    struct Case {
        std::optional<qint64> stored;
        const char *shown;
        int row;  // of the shown hour, among
        int rows;
    };
    // The picker offers the hours 14 to 21, eight rows, so 17 stands at row 3. A stored hour
    // outside that range adds a ninth row: 0 and 13 come before the others at row 0, while 22, 23
    // and 24 come last at row 8. With nothing stored the day ends at 17.
    const Case cases[] = {
        {std::nullopt, "5:00 PM", 3, 8},
        {0, "Midnight", 0, 9},
        {13, "1:00 PM", 0, 9},
        {14, "2:00 PM", 0, 8},
        {21, "9:00 PM", 7, 8},
        {22, "10:00 PM", 8, 9},
        {23, "11:00 PM", 8, 9},
        {24, "Midnight (end)", 8, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        // No stored value is a case of its own, so the key is removed instead of being set to a
        // default.
        if (c.stored)
            rig.defaults.setInt("workEnd", *c.stored);
        else
            rig.defaults.remove("workEnd");
        make();
        QComboBox *ends = tab->workdayEnds();
        EXPECT_EQ(ends->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(ends->currentIndex(), c.row);
        EXPECT_EQ(ends->count(), c.rows);
        tab->refresh();
        EXPECT_EQ(ends->count(), c.rows) << "a refresh adds a second row";
        // For the first row this also shows that the default of 17 is displayed but not written to
        // the store.
        EXPECT_EQ(rig.defaults.integer("workEnd").opt(), c.stored) << "written without a pick";
    }

    rig.defaults.setInt("workEnd", 23);
    make();
    QComboBox *ends = tab->workdayEnds();
    // The pick is stored at once, but the extra row goes only with the refresh that follows, hence
    // the runDue() before the rows are counted.
    ends->setCurrentIndex(ends->findData(QVariant::fromValue<qint64>(18)));
    EXPECT_EQ(rig.brain->workEnd(), 18);
    rig.scheduler.runDue();
    EXPECT_EQ(ends->count(), 8) << "the row of 11 PM stayed after 6 PM was picked";
    EXPECT_EQ(ends->currentText(), "6:00 PM");
}

// Changes are gathered: the first one queues a refresh and the next ones join it, so three signals
// before the scheduler runs cost one refresh. A hidden tab does not refresh for them.
TEST_F(ScheduleFixture, ChangesOfTheDayRefreshOnceWhileShownAndNotAtAllWhileHidden) {
    make();
    // Taken after make(), since showing the tab may have refreshed it already; only the difference
    // counts.
    const int before = tab->refreshes();
    for (int i = 0; i < 3; ++i) emit rig.brain->changed();
    rig.scheduler.runDue();
    EXPECT_EQ(tab->refreshes(), before + 1);

    tab->hide();
    const int hidden = tab->refreshes();
    emit rig.brain->changed();
    rig.scheduler.runDue();
    EXPECT_EQ(tab->refreshes(), hidden);
}

TEST_F(ScheduleFixture, RelayFieldsStoreOnlyAnEditedAcceptableValue) {
    struct Case {
        const char *name;
        bool url;  // the address field, else the token field
        const char *typed;
        bool stored;
    };
    // Plain http is accepted for this computer only, and a blank inside a token is enough to
    // refuse it.
    const Case cases[] = {
        {"https address", true, "https://relay.example.com", true},
        {"http to another computer", true, "http://example.com", false},
        {"http to this computer", true, "http://127.0.0.1:8080", true},
        {"plain token", false, "abc123", true},
        {"token with a blank", false, "abc 123", false},
    };
    for (const Case &c : cases) {
        rig.relay.calls.clear();
        // A new tab for each row, so a warning from the row before cannot be mistaken for this
        // one's.
        make();
        QLineEdit *field = c.url ? tab->syncURL() : tab->syncToken();
        typeInto(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(rig.relay.calls.size(), c.stored ? 1 : 0) << c.name;
        EXPECT_EQ(tab->syncWarning()->isVisible(), !c.stored) << c.name;
        // text() gives what was typed even for the token field, which shows dots on screen.
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed)) << c.name;  // a refused one stays in the field
        if (!c.stored && c.url) {
            EXPECT_EQ(tab->syncWarning()->text(), ScheduleTab::addressWarning()) << c.name;
        }
    }
}

TEST_F(ScheduleFixture, ATokenWithALineBreakIsRefused) {
    make();
    // The line break is set from code, as a typed one would act as the Return key. setText()
    // clears the edited mark, so it is put back by hand, and the signal plays the end of the edit.
    tab->syncToken()->setText("abc\r123");
    tab->syncToken()->setModified(true);
    emit tab->syncToken()->editingFinished();
    EXPECT_TRUE(rig.relay.calls.isEmpty());
    EXPECT_EQ(tab->syncWarning()->text(), ScheduleTab::tokenWarning());
}

TEST_F(ScheduleFixture, FocusPassingThroughWritesNothingEvenBeforeTheStoreAnswers) {
    // The store holds a token but has not answered yet, so the field is empty. Writing that empty
    // text back when the focus leaves would wipe the kept token.
    rig.relay.ready = false;
    rig.relay.token = "kept-token";
    make();
    EXPECT_EQ(tab->syncToken()->text(), "");
    // Both fields send the signal that leaving them would send, with no edit made before it.
    for (QLineEdit *field : {tab->syncURL(), tab->syncToken()}) emit field->editingFinished();
    EXPECT_TRUE(rig.relay.calls.isEmpty());
    EXPECT_EQ(rig.relay.token, "kept-token");

    rig.relay.ready = true;
    // The late answer arrives as an ordinary change and fills the field in the queued refresh.
    emit rig.relay.changed();
    rig.scheduler.runDue();
    EXPECT_EQ(tab->syncToken()->text(), "kept-token");
    EXPECT_EQ(tab->syncToken()->echoMode(), QLineEdit::Password);
}

TEST_F(ScheduleFixture, StatusRowNamesTheHostTheSourceAndTheTokensLastFour) {
    make();
    EXPECT_FALSE(tab->syncNow()->isVisible());
    // isHidden() asks whether the row itself was hidden; isVisible() would also be false merely
    // because a parent is not shown.
    EXPECT_TRUE(tab->syncStatus()->isHidden());

    // The row shows the host without its "/v1" path and the last four signs of the token:
    // "secret-abcd" becomes "••••abcd". The fake's answer is `answered` by default, so the row may
    // say connected.
    rig.relay.creds = RelayCredentials{QUrl("https://relay.example.com/v1"), "secret-abcd", false};
    emit rig.relay.changed();
    rig.scheduler.runDue();
    EXPECT_EQ(tab->syncStatus()->text(), QString::fromUtf8("Connected to relay.example.com ••••abcd"));
    EXPECT_TRUE(tab->syncNow()->isVisible());

    rig.relay.creds->fromFallback = true;
    // A sync going on changes the button, not the status text; the button is locked so a second
    // sync cannot be started by a click.
    rig.relay.busy = true;
    emit rig.relay.changed();
    rig.scheduler.runDue();
    EXPECT_EQ(tab->syncStatus()->text(), QString::fromUtf8("Connected to relay.example.com (auto-detected) ••••abcd"));
    EXPECT_EQ(tab->syncNow()->text(), QString::fromUtf8("Syncing…"));
    EXPECT_FALSE(tab->syncNow()->isEnabled());

    rig.relay.busy = false;
    emit rig.relay.changed();
    rig.scheduler.runDue();
    tab->syncNow()->click();
    EXPECT_EQ(rig.actions->count("syncNow"), 1);
}

// A relay that turns the token away is said on the status row in the warm
// colour of a failure, not as "Connected"; once a request with the token goes
// through again (or another token is entered), the row says connected.
TEST_F(ScheduleFixture, StatusRowSaysTheRelayRefusesTheTokenUntilItTakesOne) {
    make();
    rig.relay.creds = RelayCredentials{QUrl("https://relay.example.com/v1"), "secret-abcd", false};
    // `answer` still says `answered`, so the row must put the refusal before it. The number goes
    // into the text as the HTTP status.
    rig.relay.refusedWith = 401;
    emit rig.relay.changed();
    rig.scheduler.runDue();
    EXPECT_EQ(tab->syncStatus()->text(),
              QString::fromUtf8("⚠️ relay.example.com refuses the sync token ••••abcd (HTTP 401): check it, or "
                                "enter it again."));
    EXPECT_EQ(FormParts::toneOf(tab->syncStatus()), FormParts::Tone::warm);
    EXPECT_TRUE(tab->syncNow()->isVisible()) << "a sync may still be tried";

    // Only the refusal is taken away; the credentials and the answer are the same as before, and
    // the row goes back to connected by itself.
    rig.relay.refusedWith.reset();
    emit rig.relay.changed();
    rig.scheduler.runDue();
    EXPECT_EQ(tab->syncStatus()->text(), QString::fromUtf8("Connected to relay.example.com ••••abcd"));
    EXPECT_EQ(FormParts::toneOf(tab->syncStatus()), FormParts::Tone::accent);
}

// The row says "Connected" only once the relay answered with the address and
// token in use; one that failed (connection refused, a failed sync) is said as
// a failure, and one not tried yet as neither.
TEST_F(ScheduleFixture, StatusRowSaysConnectedOnlyOnceTheRelayAnswered) {
    using A = RelaySettings::RelayAnswer;
    using FormParts::Tone;
    make();
    // The port is part of the address in use but not of the row's text, which names the host
    // alone.
    rig.relay.creds = RelayCredentials{QUrl("http://127.0.0.1:9/"), "secret-abcd", false};
    // The message stays the same for all three rows, so the differing texts can only come from
    // `answer`.
    rig.relay.status = QStringLiteral("Connection refused");
    const struct {
        A answer;
        const char *text;
        Tone tone;
    } rows[] = {
        {A::notYet, "Not synced yet with 127.0.0.1 ••••abcd", Tone::secondary},
        {A::failed, "⚠️ Not connected to 127.0.0.1 ••••abcd: the last sync with it failed.", Tone::warm},
        {A::answered, "Connected to 127.0.0.1 ••••abcd", Tone::accent},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        rig.relay.answer = r.answer;
        emit rig.relay.changed();
        rig.scheduler.runDue();
        EXPECT_EQ(tab->syncStatus()->text(), QString::fromUtf8(r.text));
        EXPECT_EQ(FormParts::toneOf(tab->syncStatus()), r.tone);
        EXPECT_TRUE(tab->syncNow()->isVisible());
    }
}

// A typed token the store would not keep (its prompt cancelled) is said under
// the fields, also on a tab made anew (after a restart), and the field shows
// the token kept before; a token kept later takes the line away. The AI
// token's refusal is not this tab's.
TEST_F(ScheduleFixture, ATokenTheStoreWouldNotKeepIsSaidUntilOneIsKept) {
    rig.relay.token = "old-token";
    rig.relay.refuseSyncToken = true;
    // A refusal of the AI token stands from the start, and the line must stay hidden in spite of
    // it.
    rig.relay.notKept = {RelaySettings::Token::ai};
    make();
    EXPECT_TRUE(tab->tokenNotKept()->isHidden());
    typeInto(tab->syncToken(), "new-token");
    // The refused write has emitted changed(); this runs the refresh that shows the warning and
    // puts the kept token back into the field.
    rig.scheduler.runDue();
    EXPECT_EQ(rig.relay.count("setSyncToken"), 1);
    EXPECT_TRUE(tab->tokenNotKept()->isVisible());
    EXPECT_EQ(tab->tokenNotKept()->text(), ScheduleTab::notKeptWarning("the test store"));
    EXPECT_TRUE(tab->tokenNotKept()->text().contains("enter the token again"));
    // A token the store refused is replaced by the kept one, unlike a token with a blank in it,
    // which is never sent to the store and stays in the field.
    EXPECT_EQ(tab->syncToken()->text(), "old-token");

    make();
    EXPECT_TRUE(tab->tokenNotKept()->isVisible()) << "said until the user acts, not only once";

    rig.relay.refuseSyncToken = false;
    // Once this write is kept, the fake drops the sync token from `notKept`, which clears the
    // line; the AI token's refusal is still in the set.
    typeInto(tab->syncToken(), "new-token");
    rig.scheduler.runDue();
    EXPECT_TRUE(tab->tokenNotKept()->isHidden());
    EXPECT_EQ(tab->syncToken()->text(), "new-token");
}

// The button and the Return key differ on an empty field: the button is locked, while Return
// starts a search for "". The search stays open until the test gives the answer, so the state in
// between can be seen.
TEST_F(ScheduleFixture, PlaceSearchFromTheFieldAndItsCaption) {
    make();
    EXPECT_FALSE(tab->findButton()->isEnabled());
    EXPECT_TRUE(tab->placeCaption()->text().endsWith(" (a guess from your time zone)"));

    QTest::keyClick(tab->placeField(), Qt::Key_Return);  // an empty field still searches
    ASSERT_EQ(rig.places.queries, QStringList{""});
    EXPECT_EQ(tab->findButton()->text(), QString::fromUtf8("Finding…"));
    // No match is an answer as well: it ends the search and replaces the caption with the warning.
    rig.places.answer(std::nullopt);
    EXPECT_EQ(tab->placeCaption()->text(), SettingsModel::notFoundMessage());
    EXPECT_EQ(FormParts::toneOf(tab->placeCaption()), FormParts::Tone::warm);

    QTest::keyClicks(tab->placeField(), "Lyon");
    EXPECT_TRUE(tab->findButton()->isEnabled());
    tab->findButton()->click();
    rig.places.answer(PlaceMatch{"Lyon, France", 45.764, 4.8357});
    // The field takes the full name of the match in place of what was typed, and the caption
    // rounds to two decimals: 45.764 becomes 45.76 and 4.8357 becomes 4.84.
    EXPECT_EQ(tab->placeField()->text(), "Lyon, France");
    EXPECT_EQ(tab->placeCaption()->text(), "Using 45.76, 4.84");
}

TEST_F(ScheduleFixture, TheGuardToggleNeedsX11) {
    rig.actions->guardWorks = false;
    make();
    EXPECT_FALSE(tab->focusGuard()->isEnabled());
    rig.actions->guardWorks = true;
    // The fake's field sends no signal, so the tab is refreshed directly to ask again whether the
    // guard can work.
    tab->refresh();
    EXPECT_TRUE(tab->focusGuard()->isEnabled());
}

// The real autostart entry is used, but with the configuration folder moved to a temporary one, so
// the user's own entry is not touched.
struct LoginFixture : ScheduleFixture {
    QTemporaryDir config;
    // Read while the fixture is being built, before SetUp() changes the variable. The environment
    // belongs to the whole process, so TearDown() has to put the value back for the tests that
    // follow.
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    XdgAutostart autostart{QStringLiteral("/usr/bin/wrenfield")};
    void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }
};

TEST_F(LoginFixture, ASandboxRunWritesNothingAndFlipsBack) {
    make(&autostart, true);
    tab->openAtLogin()->click();
    // The box shows what is really set up: the click checks it, nothing is written, and it goes
    // back to off.
    EXPECT_FALSE(tab->openAtLogin()->isChecked());
    EXPECT_FALSE(QFile::exists(XdgAutostart::entryPath()));
}

TEST_F(LoginFixture, TheEntryIsWrittenAndReadBack) {
    make(&autostart);
    tab->openAtLogin()->click();
    EXPECT_TRUE(tab->openAtLogin()->isChecked());
    EXPECT_TRUE(QFile::exists(XdgAutostart::entryPath()));
    // The second click has to remove the file, not merely uncheck the box.
    tab->openAtLogin()->click();
    EXPECT_FALSE(tab->openAtLogin()->isChecked());
    EXPECT_FALSE(QFile::exists(XdgAutostart::entryPath()));
}

TEST_F(LoginFixture, AFileWhereTheFolderGoesLeavesItOff) {
    // A plain file takes the name of the folder the entry belongs in, so the folder cannot be made
    // and writing fails. The box must follow that result, not the click.
    QFile blocker(QDir(config.path()).filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    make(&autostart);
    tab->openAtLogin()->click();
    EXPECT_FALSE(tab->openAtLogin()->isChecked());
}

}  // namespace
