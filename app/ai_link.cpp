// What the user's AI does to the day: the mailbox's answer and opened links
// (the sync link's deck and nudge, the spin link), and the lockout both can
// start: a break forced at once, without a history record, a calendar event
// or a relay record.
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

bool AppDelegate::startLockout(const RelayClient::Lockout &lockout) {
    // Only over work: a lockout never interrupts a break, its check-in, the
    // morning or a locked day's screen, nor writes into a break's record.
    if (!traitsOf(b_.stage()).work) return false;
    blockTimer_.stopFlash();
    closeWorkSession(std::nullopt);
    hideWarning();
    microwave().resetStare();
    b_.setAct(lockout.act);
    b_.setActiveBreakMin(lockout.minutes);
    b_.setEndAt(now().addMSecs(qint64(b_.unit() * double(lockout.minutes) * 1000)));
    b_.setSnoozed(false);
    enterStage(Stage::onBreak, Screens::show);
    b_.persist();
    keepAwake(true);
    render();
    return true;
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
    if (lockout) startLockout(*lockout);
}

void AppDelegate::openURLs(const QStringList &links) {
    for (const QString &link : links) {
        if (link.size() > kLongestLink || link.toUtf8().size() > kLongestLink || !isOurScheme(link)) continue;
        const bool overWork = traitsOf(b_.stage()).work;
        const auto applied = dispatch().applyBYOAIDeepLink(link, b_.catalog(), overWork);
        if (!applied) {
            if (rawHost(link) == QLatin1String("spin") && overWork) beginChoosing(std::nullopt);
            continue;
        }
        b_.setInjectedActivities(dispatch().wheelActivities(b_.catalog(), now()));
        if (applied->lockout) startLockout(*applied->lockout);
    }
}
