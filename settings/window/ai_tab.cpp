/*
 * Runs one settings page over the relay, the brief model and the import model. Model signals lead
 * to refresh methods that set labels and buttons from current state, while clicks and edits write
 * straight through. The switch and the copy button both store the relay address first and stop if
 * it is refused. The switch and the address field are loaded when the page is shown, not by the
 * relay's change signal. A repeating job updates the writer line and runs only between a show and
 * the next hide.
 */
#include "settings/window/ai_tab.h"

#include "ports/app_actions.h"
#include "brief/setup/setup_prompt.h"
#include "model/brain.h"
#include "platform/clipboard/clipboard.h"
#include "platform/opener/opener.h"
#include "settings/settings_model.h"
#include "settings/window/focus_button.h"
#include "settings/window/form_parts.h"
#include "settings/window/relay_settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

using FormParts::Tone;

namespace {

// A copy button with its caption beside it.
QPushButton *copyRow(QVBoxLayout *section, const QString &title, const QString &caption) {
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *button = new FocusButton(title);
    button->setDefault(true);
    button->setMinimumHeight(34);
    // Top alignment keeps the button at its own height when the caption wraps to several lines;
    // the caption's stretch of 1 gives it the spare width.
    row->addWidget(button, 0, Qt::AlignTop);
    row->addWidget(FormParts::line(caption, Tone::secondary), 1);
    section->addLayout(row);
    return button;
}

}  // namespace

AITab::AITab(SettingsModel &m, Brain &b, AppActions &app, Services s, QWidget *parent)
    : QWidget(parent), m_(m), b_(b), app_(app), s_(std::move(s)) {
    // Must come first: the widget pointers are null until build() has run, and the connections and
    // refreshes below use them.
    build();
    connect(&s_.relay, &RelaySettings::changed, this, &AITab::refreshLink);
    connect(&m_, &SettingsModel::importMsgChanged, this, [this] {
        refreshImport();
        loadStyle();  // an import that rewrote the style file shows at once
    });
    connect(&b_, &Brain::briefRunningChanged, this, &AITab::refreshWriter);
    connect(&b_, &Brain::briefStatusChanged, this, &AITab::refreshWriter);
    refreshImport();
    refreshWriter();
    refreshLink();
}

// Covers a tab destroyed while its repeating job still runs. The id is 0 when no job is scheduled.
AITab::~AITab() { s_.scheduler.cancel(writerJob_); }

QString AITab::stamp(const QDateTime &t) {
    const QLocale locale;
    // Date and time both come from the one local conversion, so they agree around midnight: 23:30
    // UTC at UTC+2 reads as 01:30 on the next day.
    const QDateTime local = t.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// The cases are tried in order of precedence: a missing script hides everything else, and a run in
// progress hides the last result. A status of a kind other than "morning" falls through to the
// general line at the end.
QString AITab::writerLine(const Brain &b, bool hasScript) {
    if (!hasScript) return QStringLiteral("No brief writer yet. Your agent sets one up from the setup prompt.");
    if (b.briefRunning()) return QStringLiteral("Writing today's brief now…");
    const auto &status = b.briefStatus();
    if (status && status->kind == QLatin1String("morning")) {
        // A run without a finish time is dated by its start. Below, every state but "ok" is worded
        // as a failure.
        const QString when = stamp(status->finished.value_or(status->started));
        if (status->state == QLatin1String("ok"))
            return QStringLiteral("Written by your agent's brief.sh. Last run ") + when + QStringLiteral(".");
        return QStringLiteral("⚠️ Last run ") + when + QStringLiteral(" failed: ") + status->detail +
               QStringLiteral(". It tries again by itself; the log says more.");
    }
    return QStringLiteral("Your agent's brief.sh writes it each morning after 5.");
}

QString AITab::notKeptWarning(const QString &where) {
    return QStringLiteral("⚠️ Couldn't keep the AI token: ") + where +
           QStringLiteral(" did not take it (its prompt was cancelled, or it is locked). Nothing asks for it again by "
                          "itself: press “Copy AI Setup Prompt”, or turn AI Sync off and on, to try once more.");
}

void AITab::build() {
    QVBoxLayout *form = FormParts::form(this);

    // ---- Connect Your AI
    QVBoxLayout *link = FormParts::section(form, QStringLiteral("Connect Your AI (Live MCP & Cloud Mailbox)"));
    link_ = new QCheckBox(QStringLiteral("Enable AI Sync (Wrenfield + Fernly)"));
    link->addWidget(link_);
    copyLink_ = copyRow(link, QStringLiteral("Copy AI Setup Prompt"),
                        QStringLiteral("Paste into Grok, Claude, Gemini, or Antigravity to steer your mission deck, "
                                       "nudges, and Fernly `?` map pins live."));
    linkWarning_ = FormParts::line(QString(), Tone::warm);
    linkWarning_->hide();
    link->addWidget(linkWarning_);
    notKept_ = FormParts::line(QString(), Tone::warm);
    notKept_->hide();
    link->addWidget(notKept_);
    auto *rows = new QFormLayout;
    worker_ = new QLineEdit;
    rows->addRow(QStringLiteral("Cloud Relay URL"), worker_);
    link->addLayout(rows);
    status_ = FormParts::line(QString(), Tone::accent);
    link->addWidget(status_);
    // clicked comes only from the user, not from setChecked(), so code that sets the switch does
    // not run flipLink.
    connect(link_, &QCheckBox::clicked, this, &AITab::flipLink);
    connect(copyLink_, &QPushButton::clicked, this, &AITab::copyLinkPrompt);
    // Return stores the address at once. One typed without Return is still picked up by the switch
    // and the copy button, which store it before they act.
    connect(worker_, &QLineEdit::returnPressed, this, &AITab::commitWorkerURL);

    // ---- Set up
    QVBoxLayout *setup = FormParts::section(form, QStringLiteral("Set up full local catalog & morning brief"));
    copySetup_ = copyRow(setup, QStringLiteral("Copy setup prompt"),
                         QStringLiteral("Paste it into Claude Code, Codex, or whatever you use. It interviews you and "
                                        "does the rest. Run it again any time to start over."));
    import_ = FormParts::line(QString());
    setup->addWidget(import_);
    connect(copySetup_, &QPushButton::clicked, this, &AITab::copySetupPrompt);

    // ---- Your morning brief
    QVBoxLayout *brief = FormParts::section(form, QStringLiteral("Your morning brief"));
    writer_ = FormParts::line(QString());
    brief->addWidget(writer_);
    auto *buttons = new QHBoxLayout;
    writeNow_ = new QPushButton(QStringLiteral("Write today's now"));
    showLog_ = new QPushButton(QStringLiteral("Show the log"));
    openFolder_ = new QPushButton(QStringLiteral("Open the Wrenfield folder"));
    buttons->addWidget(writeNow_);
    buttons->addWidget(showLog_);
    buttons->addWidget(openFolder_);
    buttons->addStretch(1);
    brief->addLayout(buttons);
    brief->addWidget(FormParts::line(
        QStringLiteral(
            "How it should be written. Your agent wrote this; change anything. It's read fresh every morning."),
        Tone::secondary));
    style_ = new QPlainTextEdit;
    style_->setTabChangesFocus(true);  // Tab moves on, as everywhere in the window
    style_->setMinimumHeight(130);
    brief->addWidget(style_);
    connect(writeNow_, &QPushButton::clicked, this, [this] { app_.rewriteBriefing(); });
    connect(showLog_, &QPushButton::clicked, this, [this] {
        // Opened only when there is one: the desktop would answer a missing file with an error dialog.
        const QString log = QDir(b_.dir()).filePath(QStringLiteral("brief.log"));
        if (QFileInfo(log).isFile()) s_.opener.open(QUrl::fromLocalFile(log));
    });
    connect(openFolder_, &QPushButton::clicked, this, [this] { s_.opener.open(QUrl::fromLocalFile(b_.dir())); });
    // Runs on every edit, so there is no save step. Text of nothing but whitespace is passed on as
    // no style at all; other text goes untrimmed.
    connect(style_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = style_->toPlainText();
        if (text.trimmed().isEmpty())
            b_.setBriefStyle(std::nullopt);
        else
            b_.setBriefStyle(text);
    });

    // ---- Chat AI
    QVBoxLayout *chat = FormParts::section(form, QStringLiteral("Using a chat AI that can't reach this computer"));
    auto *chatRow = new QHBoxLayout;
    auto *pasteSetup = new FocusButton(QStringLiteral("Paste its setup answer"));
    auto *copyRequest = new FocusButton(QStringLiteral("Copy today's brief request"));
    auto *pasteBrief = new FocusButton(QStringLiteral("Paste today's brief"));
    for (QPushButton *p : {pasteSetup, copyRequest, pasteBrief}) {
        p->setFlat(true);
        chatRow->addWidget(p);
    }
    chatRow->addStretch(1);
    chat->addLayout(chatRow);
    connect(pasteSetup, &QPushButton::clicked, this, &AITab::pasteSetupAnswer);
    connect(copyRequest, &QPushButton::clicked, this, [this] { app_.copyBriefRequest(); });
    connect(pasteBrief, &QPushButton::clicked, this, [this] { app_.pasteBrief(); });

    form->addStretch(1);
}

void AITab::loadStyle() {
    // Loading a value writes nothing.
    const QSignalBlocker quiet(style_);
    const QString text = b_.briefStyle().value_or(QString());
    // Replaced only when different, because setPlainText() resets the cursor and the undo history,
    // and this also runs on each show and import message.
    if (style_->toPlainText() != text) style_->setPlainText(text);
}

void AITab::refreshLink() {
    RelaySettings &r = s_.relay;
    copyLink_->setText(copiedLink_ ? QStringLiteral("Copied AI Setup Prompt ✓")
                                   : QStringLiteral("Copy AI Setup Prompt"));
    // Until the store has answered, whether a token exists is unknown.
    copyLink_->setEnabled(r.secretsReady() && !storing_);
    const QString msg = r.lastStatusMessage();
    // A failure is said as one, in words and colour.
    const bool failed = r.lastStatusFailed();
    // The sign is added only when the message does not already start with it, so it never shows
    // twice.
    status_->setText(failed && !msg.startsWith(QStringLiteral("⚠️")) ? QStringLiteral("⚠️ ") + msg : msg);
    FormParts::setTone(status_, failed ? Tone::warm : Tone::accent);
    status_->setVisible(!msg.isEmpty());
    // Said as long as it stands, also after a restart.
    const bool notKept = r.tokenNotKept(RelaySettings::Token::ai);
    if (notKept) notKept_->setText(notKeptWarning(r.secretsDescription()));
    notKept_->setVisible(notKept);
}

void AITab::refreshImport() {
    const QString msg = m_.importMsg();
    import_->setText(msg);
    import_->setVisible(!msg.isEmpty());
    // The message's leading sign is the only mark of a problem here, so the colour depends on that
    // prefix.
    FormParts::setTone(import_, msg.startsWith(QStringLiteral("⚠️")) ? Tone::warm : Tone::primary);
    copySetup_->setText(copied_ ? QStringLiteral("Copied ✓") : QStringLiteral("Copy setup prompt"));
}

void AITab::refreshWriter() {
    // Asked for anew on each call, so a script that appears while the page is open brings up the
    // buttons at the job's next turn.
    const bool script = app_.briefScript().has_value();
    writer_->setText(writerLine(b_, script));
    writeNow_->setVisible(script);
    showLog_->setVisible(script);
    writeNow_->setText(b_.briefRunning() ? QStringLiteral("Writing…") : QStringLiteral("Write today's now"));
    writeNow_->setEnabled(!b_.briefRunning());
}

// An empty field skips the address check and is stored, which lets the user clear the address. A
// refusal stores nothing and leaves the typed text in place to be corrected.
bool AITab::storeWorkerURL() {
    const QString text = worker_->text().trimmed();
    if (!text.isEmpty() && !s_.relay.allowedAddress(text)) {
        linkWarning_->setText(QStringLiteral("⚠️ Use an https:// address (http only for this computer)."));
        linkWarning_->show();
        return false;
    }
    linkWarning_->hide();
    s_.relay.setAiWorkerURL(worker_->text());
    return true;
}

void AITab::commitWorkerURL() { storeWorkerURL(); }

void AITab::flipLink(bool on) {
    // The box has already changed when this runs, so a refused address puts it back to !on, with
    // signals blocked, and the relay's setting stays untouched.
    if (!storeWorkerURL()) {
        const QSignalBlocker quiet(link_);
        link_->setChecked(!on);
        return;
    }
    s_.relay.setAiEnabled(on);
    if (!on) return;
    // The callback may run after the tab is gone; the QPointer is null by then and the sync is
    // skipped.
    QPointer<AITab> self(this);
    s_.relay.registerAI([self] {
        if (self) self->app_.syncNow();
    });
}

// Works in a fixed order: store the address, switch the link on, settle the token, then copy. A
// token already kept goes straight to finishCopy(); otherwise the copy waits for the store's
// answer, so a prompt never goes out with a token the store refused.
void AITab::copyLinkPrompt() {
    // The same conditions disable the button, but this method is public and can be called without
    // it.
    if (!s_.relay.secretsReady() || storing_) return;
    if (!storeWorkerURL()) return;
    if (!link_->isChecked()) {
        const QSignalBlocker quiet(link_);
        link_->setChecked(true);
        // Set on the relay directly instead of through flipLink, which would register before the
        // token is settled.
        s_.relay.setAiEnabled(true);
    }
    // A token held goes out as it is, but for one the store would not keep:
    // the click asks the store to keep it again.
    const QString held = s_.relay.aiToken();
    if (!held.isEmpty() && !s_.relay.tokenNotKept(RelaySettings::Token::ai)) {
        finishCopy();
        return;
    }
    // A new offline token goes out only once the store has kept it.
    storing_ = true;
    refreshLink();
    QPointer<AITab> self(this);
    // With no token held a new one is made; a held one the store had refused is offered again
    // unchanged. Both outcomes end in refreshLink(), on success through finishCopy(), which
    // enables the button again.
    s_.relay.setAiToken(held.isEmpty() ? s_.relay.newOfflineToken() : held, [self](bool ok) {
        if (!self) return;
        self->storing_ = false;
        if (!ok) {
            self->refreshLink();  // the line under the switch says so
            return;
        }
        self->s_.relay.registerAI({});
        self->finishCopy();
    });
}

void AITab::finishCopy() {
    // The prompt is asked for only now, when the token is settled, since it carries the token as
    // stored. That token is also why it goes through setSecretText().
    s_.clipboard.setSecretText(s_.aiLinkPrompt ? s_.aiLinkPrompt() : QString());
    copiedLink_ = true;
    refreshLink();
}

void AITab::copySetupPrompt() {
    s_.clipboard.setText(AISetup::setupPrompt(b_.dir()));
    copied_ = true;
    refreshImport();
}

void AITab::pasteSetupAnswer() {
    m_.previewPaste();
    // Confirms only when the preview left something pending; otherwise nothing is imported.
    if (m_.pending()) m_.confirmImport();
    loadStyle();
}

void AITab::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    loadStyle();
    {
        const QSignalBlocker quiet(link_);
        link_->setChecked(s_.relay.aiEnabled());
    }
    // Replaces whatever was typed but not stored, so a warning about a refused address no longer
    // applies and is hidden below.
    worker_->setText(s_.relay.aiWorkerURL());
    linkWarning_->hide();
    refreshLink();
    refreshImport();
    refreshWriter();
    // Show events can repeat; the check keeps it to one job at a time.
    if (!writerJob_) {
        QPointer<AITab> self(this);
        writerJob_ = s_.scheduler.every(2, [self] {
            if (self) self->refreshWriter();
        });
    }
}

void AITab::hideEvent(QHideEvent *e) {
    QWidget::hideEvent(e);
    s_.scheduler.cancel(writerJob_);
    // Back to 0 so that the next show schedules a new job.
    writerJob_ = 0;
}
