// What the user's AI does to the day: the mailbox's answer and opened links
// (the sync link's deck and nudge, the spin link), and the lockout both can
// start: a break forced at once, without a history record, a calendar event
// or a relay record. The mailbox's lockout starts only over work; a link's
// whatever the stage.
#include "app/app_delegate.h"
#include "app/stage_traits.h"

#include <QRegularExpression>

namespace {

constexpr qsizetype kLongestLink = 64 * 1024;

// The host exactly as written: QUrl lower-cases hosts, and a spin link's host
// is compared as written.
QString rawHost(const QString &link) {
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    if (colon <= 0 || link.mid(colon + 1, 2) != QLatin1String("//")) return {};
    QString authority = link.mid(colon + 3);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0) authority.truncate(end);
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) authority.remove(0, at + 1);
    if (const qsizetype port = authority.indexOf(QLatin1Char(':')); port >= 0) authority.truncate(port);
    return authority;
}

bool isOurScheme(const QString &link) {
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    return colon > 0 && link.left(colon).compare(QLatin1String("wrenfield"), Qt::CaseInsensitive) == 0;
}

}  // namespace

void AppDelegate::startLockout(const RelayClient::Lockout &lockout) {
    blockTimer_.stopFlash();
    closeWorkSession(std::nullopt);
    hideWarning();
    microwave().resetStare();
    if (traitsOf(b_.stage()).inBreak) {
        // The break it replaces ends here and keeps its record as it stands:
        // its reminders go and its calendar event ends now, but no outcome is
        // written, now or at the lockout's check-in, into its history record,
        // its room claim or its record on the relay.
        reminders_.drop();
        b_.setHouseEventID(std::nullopt);
        dispatch().adoptRemoteActiveDirective(std::nullopt);
        b_.setNote(QString());
        b_.setMess(std::nullopt);
    }
    b_.setAct(lockout.act);
    b_.setActiveBreakMin(lockout.minutes);
    b_.setEndAt(now().addMSecs(qint64(b_.unit() * double(lockout.minutes) * 1000)));
    b_.setSnoozed(false);
    enterStage(Stage::onBreak, Screens::show);
    b_.persist();
    keepAwake(true);
    render();
}

void AppDelegate::syncMailbox() {
    std::optional<RelayClient::ActiveBreak> active;
    if (b_.stage() == Stage::onBreak && b_.act())
        active = RelayClient::ActiveBreak{*b_.act(), b_.endAt(), b_.activeBreakMin().value_or(b_.breakMin())};
    dispatch().syncBYOAIMailbox(b_.workMode(), b_.history(), active, b_.catalog(),
                                LatestRequest::onlyIf(life_.latest(), [this](std::optional<RelayClient::Lockout> l) {
                                    takeMailboxAnswer(std::move(l));
                                }));
}

void AppDelegate::takeMailboxAnswer(std::optional<RelayClient::Lockout> lockout) {
    b_.setInjectedActivities(dispatch().wheelActivities(b_.catalog(), now()));
    // The mailbox's lockout only over work: it never interrupts a break, its
    // check-in, the wheel, the morning or a locked day's screen.
    if (lockout && traitsOf(b_.stage()).work) startLockout(*lockout);
}

void AppDelegate::openURLs(const QStringList &links) {
    for (const QString &link : links) {
        if (link.size() > kLongestLink || link.toUtf8().size() > kLongestLink || !isOurScheme(link)) continue;
        const auto applied = dispatch().applyBYOAIDeepLink(link, b_.catalog());
        if (!applied) {
            if (rawHost(link) == QLatin1String("spin") && traitsOf(b_.stage()).work) beginChoosing(std::nullopt);
            continue;
        }
        b_.setInjectedActivities(dispatch().wheelActivities(b_.catalog(), now()));
        if (applied->lockout) startLockout(*applied->lockout);
    }
}
