// The Your AI tab on fakes: the writer line, the brief buttons, the AI link's
// switch and prompt copy, the worker address, the brief style editor, the
// import line and the pasted setup answer.
#include "settings_rig.h"
#include "settings/window/ai_tab.h"
#include "settings/window/form_parts.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// `rig` is declared before `tab`, so the tab is destroyed first and never outlives the fakes it
// was handed by reference.
struct AIFixture : ::testing::Test {
    SettingsRig rig;
    std::unique_ptr<AITab> tab;

    // A second call builds a new tab over the same rig, then drops the old one. What the fakes
    // hold carries over, so a test can use this as a restart of the settings window.
    void make() {
        // The last service is a function, not a text: it reads the AI token when it is called, so
        // a prompt copied after a new token was stored carries that new token.
        tab = std::make_unique<AITab>(
            *rig.model, *rig.brain, *rig.actions,
            AITab::Services{rig.relay, rig.clipboard, rig.opener, rig.scheduler,
                            [this] { return QStringLiteral("link prompt with ") + rig.relay.aiToken(); }});
        tab->show();
    }
    QString styleFile() const { return QDir(rig.dir.path()).filePath("brief-style.md"); }
};

// No tab is made here: `writerLine` is given the brain and whether a script exists, and returns
// the text, so the rows need no widget and no timer.
TEST_F(AIFixture, WriterLineFollowsTheScriptTheRunAndTheLastMorningStatus) {
    const QDateTime started = QDateTime(QDate(2026, 12, 14), QTime(5, 2), QTimeZone("Europe/Berlin"));
    // This run has no end time, so its line is stamped with the start; the run in `ok` ended 60
    // seconds after its start, and its line is stamped with that end.
    BriefStatus failed{"failed", "morning", started, std::nullopt, "exit 2", "", "brief.log"};
    BriefStatus ok{"ok", "morning", started, started.addSecs(60), "", "", "brief.log"};
    BriefStatus evening{"failed", "evening", started, started.addSecs(60), "exit 1", "", "brief.log"};
    struct Case {
        bool script;
        bool running;
        std::optional<BriefStatus> status;
        QString starts;
    };
    // The rows fix which fact wins. Without a script the line says so even while a run is marked
    // as going on; a run going on hides the last status; and a failed evening run reads the same
    // as no status, because the line speaks of the morning brief.
    const Case cases[] = {
        {false, true, ok, "No brief writer yet. Your agent sets one up from the setup prompt."},
        {true, true, ok, QString::fromUtf8("Writing today's brief now…")},
        {true, false, ok, "Written by your agent's brief.sh. Last run " + AITab::stamp(started.addSecs(60)) + "."},
        {true, false, failed, QString::fromUtf8("⚠️ Last run ") + AITab::stamp(started) + " failed: exit 2."},
        {true, false, evening, "Your agent's brief.sh writes it each morning after 5."},
        {true, false, std::nullopt, "Your agent's brief.sh writes it each morning after 5."},
    };
    for (const Case &c : cases) {
        // The brain is shared by the rows, so both facts are set anew each time and nothing is
        // left over from the row before.
        rig.brain->setBriefRunning(c.running);
        rig.brain->setBriefStatus(c.status);
        EXPECT_TRUE(AITab::writerLine(*rig.brain, c.script).startsWith(c.starts))
            << AITab::writerLine(*rig.brain, c.script).toStdString();
    }
    // The table compares beginnings only; this looks at the end of the failure line, where the
    // advice follows the reason.
    rig.brain->setBriefRunning(false);
    rig.brain->setBriefStatus(failed);
    EXPECT_TRUE(
        AITab::writerLine(*rig.brain, true).endsWith(" failed: exit 2. It tries again by itself; the log says more."));
    EXPECT_TRUE(AITab::stamp(started).startsWith("Dec 14, 2026, "));
}

// The fake scheduler moves time by hand, so two seconds pass without waiting.
TEST_F(AIFixture, WriterLineIsRedrawnEveryTwoSecondsOnlyWhileShown) {
    make();
    EXPECT_TRUE(tab->writer()->text().startsWith("No brief writer yet."));
    // Only the fake's field changes and the tab is not told, so the new text can come from nothing
    // but the timed redraw.
    rig.actions->script = QDir(rig.dir.path()).filePath("brief.sh");
    rig.scheduler.advance(2);
    EXPECT_TRUE(tab->writer()->text().startsWith("Your agent's brief.sh"));
    tab->hide();
    rig.actions->script.reset();
    // Ten seconds would be five redraws. The old text, kept although the script is gone again,
    // shows that a hidden tab does none.
    rig.scheduler.advance(10);
    EXPECT_TRUE(tab->writer()->text().startsWith("Your agent's brief.sh"));
}

TEST_F(AIFixture, BriefButtonsNeedTheScriptAndTheLogIsOpenedOnlyWhenThere) {
    make();
    EXPECT_FALSE(tab->writeNow()->isVisible());
    EXPECT_FALSE(tab->showLog()->isVisible());
    EXPECT_TRUE(tab->openFolder()->isVisible());

    rig.actions->script = QDir(rig.dir.path()).filePath("brief.sh");
    // Coming back on screen makes the tab look for the script again, so the buttons appear without
    // the clock being moved.
    tab->hide();
    tab->show();
    ASSERT_TRUE(tab->showLog()->isVisible());
    tab->showLog()->click();
    EXPECT_TRUE(rig.opener.opened.isEmpty());  // no log yet: nothing opened

    // An empty file is enough: the button asks whether the log exists, not what is in it.
    QFile log(QDir(rig.dir.path()).filePath("brief.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    tab->showLog()->click();
    tab->openFolder()->click();
    // The whole list is compared, so it also proves that the first click on the log button added
    // no entry.
    EXPECT_EQ(rig.opener.opened,
              (QList<QUrl>{QUrl::fromLocalFile(log.fileName()), QUrl::fromLocalFile(rig.dir.path())}));

    // The button follows the brain's state straight away; the scheduler is not advanced here.
    rig.brain->setBriefRunning(true);
    EXPECT_EQ(tab->writeNow()->text(), QString::fromUtf8("Writing…"));
    EXPECT_FALSE(tab->writeNow()->isEnabled());
}

// Each row starts from a switch position, a stored token and the set of tokens the store refused,
// and lists the exact calls one click makes. A usable token is copied without a new write, while a
// missing or refused one is written and registered before the prompt is copied.
TEST_F(AIFixture, CopyAISetupPromptByTokenAndSwitch) {
    struct Case {
        const char *name;
        bool on;
        QString token;
        QStringList calls;
        // Rows that leave this out get an empty set: the store has refused nothing.
        QSet<RelaySettings::Token> notKept;
    };
    const Case cases[] = {
        {"off, with a token: switched on, no request",
         false,
         "kept",
         {"setAiWorkerURL(https://relay.example.com)", "setAiEnabled(true)"}},
        {"on, no token: one stored, one registration",
         true,
         "",
         {"setAiWorkerURL(https://relay.example.com)", "setAiToken", "registerAI"}},
        {"on, a token the store would not keep: the same one asked to be kept again",
         true,
         "held",
         {"setAiWorkerURL(https://relay.example.com)", "setAiToken", "registerAI"},
         {RelaySettings::Token::ai}},
        {"on, a token held while only the sync token wasn't kept: copied as it is",
         true,
         "kept",
         {"setAiWorkerURL(https://relay.example.com)"},
         {RelaySettings::Token::sync}},
    };
    // The fakes live through all the rows, so what the last row left behind is cleared before the
    // tab is built. As `calls` is emptied before make(), a call made merely by building the tab
    // would fail the comparison too.
    for (const Case &c : cases) {
        rig.clipboard.content.reset();
        rig.relay.calls.clear();
        rig.relay.enabled = c.on;
        rig.relay.aiTok = c.token;
        rig.relay.notKept = c.notKept;
        make();
        // The fake store answers at once by default, so the write, the registration and the copy
        // are all done when click() returns.
        tab->copyLinkButton()->click();
        EXPECT_EQ(rig.relay.calls, c.calls) << c.name;
        EXPECT_TRUE(rig.relay.aiEnabled()) << c.name;
        EXPECT_EQ(rig.clipboard.content.value_or(""), "link prompt with " + rig.relay.aiToken()) << c.name;
        // The row without a token gets a new one whose value is not fixed here, so only a token
        // that was there before must come out unchanged. For the refused one this shows that it is
        // offered to the store again, not replaced.
        if (!c.token.isEmpty()) EXPECT_EQ(rig.relay.aiToken(), c.token) << c.name;
        EXPECT_TRUE(tab->tokenNotKept()->isHidden()) << c.name;
        // The prompt holds the token, so it has to reach the clipboard marked as secret.
        EXPECT_TRUE(rig.clipboard.secret) << c.name;
        EXPECT_EQ(tab->copyLinkButton()->text(), QString::fromUtf8("Copied AI Setup Prompt ✓")) << c.name;
        EXPECT_EQ(rig.actions->count("syncNow"), 0) << c.name;
    }
}

// The store's answer is held back to see the steps between: the click starts the write and locks
// the button, and the prompt waits for the callback. A refusal must leave the clipboard empty and
// register nothing, since the prompt would carry a token that was not kept.
TEST_F(AIFixture, APromptIsCopiedOnlyOnceTheStoreKeptTheNewToken) {
    rig.relay.answerAtOnce = false;
    make();
    tab->copyLinkButton()->click();
    EXPECT_FALSE(tab->copyLinkButton()->isEnabled());  // waiting for the store
    EXPECT_FALSE(rig.clipboard.content);
    rig.relay.answerTokenWrite(false);
    EXPECT_FALSE(rig.clipboard.content);
    EXPECT_EQ(rig.relay.count("registerAI"), 0);
    EXPECT_TRUE(tab->tokenNotKept()->isVisible());
    EXPECT_EQ(tab->tokenNotKept()->text(), AITab::notKeptWarning("the test store"));
    EXPECT_TRUE(tab->tokenNotKept()->text().startsWith(QString::fromUtf8("⚠️ Couldn't keep the AI token: the test store")));
    EXPECT_TRUE(tab->copyLinkButton()->isEnabled());
    // The refusal stands in the relay fake's `notKept`, not in the tab, so a new tab can still
    // show it.
    make();
    EXPECT_TRUE(tab->tokenNotKept()->isVisible()) << "said on a tab made anew (a restart) until the user acts";
    // With answers at once, the next click writes a token that is kept. That takes the refusal out
    // of `notKept`, which hides the warning and lets the copy go ahead.
    rig.relay.answerAtOnce = true;
    tab->copyLinkButton()->click();
    EXPECT_TRUE(tab->tokenNotKept()->isHidden());
    EXPECT_TRUE(rig.clipboard.content);
    rig.relay.answerAtOnce = false;

    rig.relay.ready = false;
    emit rig.relay.changed();
    EXPECT_FALSE(tab->copyLinkButton()->isEnabled());  // the token isn't known yet
}

// Turning the link on stores the address, then the switch, then registers; the sync waits for the
// registration to finish. Turning it off stores the same two settings and makes no request.
TEST_F(AIFixture, SwitchRegistersAndSyncsWhenOnAndSendsNothingWhenOff) {
    rig.relay.worker = "https://worker.example.com";
    make();
    EXPECT_EQ(tab->workerURL()->text(), "https://worker.example.com");
    tab->linkSwitch()->click();
    EXPECT_EQ(rig.relay.calls, (QStringList{"setAiWorkerURL(https://worker.example.com)", "setAiEnabled(true)",
                                            "registerAI(completion)"}));
    // The fake keeps the completion without running it; calling it here plays the end of the
    // registration, and only then is the sync expected.
    rig.relay.registered();
    EXPECT_EQ(rig.actions->count("syncNow"), 1);

    rig.relay.calls.clear();
    tab->linkSwitch()->click();
    EXPECT_EQ(rig.relay.calls, (QStringList{"setAiWorkerURL(https://worker.example.com)", "setAiEnabled(false)"}));
}

// The relay client's last word under the address: a failure in the warm
// colour and said as one, news in the accent colour.
TEST_F(AIFixture, TheRelayLineSaysAFailureAsOne) {
    using FormParts::Tone;
    make();
    // The flag decides how a line is shown, not its words: with `failed` set, the same text gains
    // the warning sign and the warm tone, otherwise it is shown as it came.
    const struct {
        const char *status;
        bool failed;
        const char *shown;
        Tone tone;
    } rows[] = {
        {"Sync failed (HTTP 401).", true, "⚠️ Sync failed (HTTP 401).", Tone::warm},
        {"Connection refused", true, "⚠️ Connection refused", Tone::warm},
        {"Connected AI Sync (••••abcd)", false, "Connected AI Sync (••••abcd)", Tone::accent},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.status);
        rig.relay.status = QString::fromUtf8(r.status);
        rig.relay.statusFailed = r.failed;
        // Setting the fake's fields tells no one; this signal is what makes the tab read them
        // again.
        emit rig.relay.changed();
        EXPECT_EQ(tab->relayStatus()->text(), QString::fromUtf8(r.shown));
        EXPECT_EQ(FormParts::toneOf(tab->relayStatus()), r.tone);
    }
}

TEST_F(AIFixture, WorkerAddressIsStoredOnReturnOnlyAndRefusedOverPlainHttp) {
    make();
    // The field already holds the relay's address, so all of it is selected and the typing
    // replaces it instead of adding to it.
    tab->workerURL()->selectAll();
    QTest::keyClicks(tab->workerURL(), "http://example.com");
    EXPECT_TRUE(rig.relay.calls.isEmpty());  // typing alone stores nothing
    QTest::keyClick(tab->workerURL(), Qt::Key_Return);
    EXPECT_TRUE(rig.relay.calls.isEmpty());
    EXPECT_EQ(tab->linkWarning()->text(),
              QString::fromUtf8("⚠️ Use an https:// address (http only for this computer)."));
    // A refused address stays in the field, so the user can correct it instead of typing it again.
    EXPECT_EQ(tab->workerURL()->text(), "http://example.com");

    tab->workerURL()->selectAll();
    QTest::keyClicks(tab->workerURL(), "https://w.example.com/");
    QTest::keyClick(tab->workerURL(), Qt::Key_Return);
    // The address is handed on as typed, closing slash included.
    EXPECT_EQ(rig.relay.calls, QStringList{"setAiWorkerURL(https://w.example.com/)"});
    EXPECT_FALSE(tab->linkWarning()->isVisible());
}

TEST_F(AIFixture, StyleEditorWritesEditsNotLoads) {
    // Stored before the tab exists, so the editor's first text comes from a load and not from an
    // edit.
    rig.brain->setBriefStyle(QStringLiteral("Short and kind."));
    make();
    EXPECT_EQ(tab->styleEditor()->toPlainText(), "Short and kind.");
    EXPECT_EQ(rig.brain->briefStyle().value_or(""), "Short and kind.");

    // setPlainText() sends the editor's change signal as typing does, so it counts as an edit
    // here.
    tab->styleEditor()->setPlainText("\n\nWarm.\n\n");
    EXPECT_EQ(rig.brain->briefStyle().value_or(""), "\n\nWarm.\n\n");  // blank lines kept
    // Text of nothing but blanks means no style: the stored value becomes empty and its file goes,
    // rather than a blank file staying behind.
    tab->styleEditor()->setPlainText("  \n ");
    EXPECT_FALSE(rig.brain->briefStyle());
    EXPECT_FALSE(QFile::exists(styleFile()));
}

TEST_F(AIFixture, ImportLineIsWarmForAWarningAndAPastedAnswerIsImportedAtOnce) {
    make();
    rig.clipboard.content = QStringLiteral("no setup here");
    // The tab gives no accessor for this button, so it is found by its caption; changing the
    // caption means changing it here as well.
    QPushButton *paste = nullptr;
    for (QPushButton *b : tab->findChildren<QPushButton *>())
        if (b->text() == "Paste its setup answer") paste = b;
    ASSERT_NE(paste, nullptr);
    paste->click();
    EXPECT_TRUE(tab->importLine()->text().startsWith(QString::fromUtf8("⚠️")));
    // Plain text keeps markup in a pasted answer from being drawn as rich text.
    EXPECT_EQ(tab->importLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(FormParts::toneOf(tab->importLine()), FormParts::Tone::warm);

    rig.model->setImportMsg("All set.");
    EXPECT_EQ(FormParts::toneOf(tab->importLine()), FormParts::Tone::primary);
}

TEST_F(AIFixture, APastedAnswerIsImportedAtOnceAndItsStyleShows) {
    make();
    rig.clipboard.content = QStringLiteral(
        R"({"activities": [{"name": "Walk", "category": "outdoors", "how": "Out."}], "brief": "Crisp."})");
    QPushButton *paste = nullptr;
    for (QPushButton *b : tab->findChildren<QPushButton *>())
        if (b->text() == "Paste its setup answer") paste = b;
    ASSERT_NE(paste, nullptr);
    paste->click();
    // Nothing is left waiting for a second step: the one click both read and applied the answer.
    EXPECT_FALSE(rig.model->pending());
    EXPECT_TRUE(tab->importLine()->text().startsWith(QString::fromUtf8("✅ Set up: ")));
    // ASSERT stops the test here when the list is empty, since first() on an empty list is not
    // allowed.
    ASSERT_EQ(rig.brain->catalog().activities.size(), 1);
    EXPECT_EQ(rig.brain->catalog().activities.first().name, "Walk");
    EXPECT_EQ(tab->styleEditor()->toPlainText(), "Crisp.");
}

TEST_F(AIFixture, CopySetupPromptPutsThePromptForTheAppFolder) {
    make();
    tab->copySetupButton()->click();
    ASSERT_TRUE(rig.clipboard.content);
    EXPECT_TRUE(rig.clipboard.content->contains(rig.dir.path()));
    // This prompt names the app's folder but is not given a token, so unlike the AI link's prompt
    // it is copied as ordinary text.
    EXPECT_FALSE(rig.clipboard.secret);
    EXPECT_EQ(tab->copySetupButton()->text(), QString::fromUtf8("Copied ✓"));
}

}  // namespace
