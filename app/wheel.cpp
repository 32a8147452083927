// Choosing: the wheel opens, spins, lands; reroll, already-done and snooze.
#include "app/app_delegate.h"
#include "app/reel.h"
#include "app/stage_traits.h"
#include "engine/draw.h"

void AppDelegate::breakNow() {
    if (traitsOf(b_.stage()).wheelMayOpen()) beginChoosing(std::nullopt);
}

// Reached from breakNow, from the end of a block and from the agent watcher. It only prepares the
// wheel; the spin follows 0.7 s later and checks the stage again, so a wheel left before then does
// not turn.
void AppDelegate::beginChoosing(std::optional<qint64> breakMinutes) {
    blockTimer_.stopFlash();
    closeWorkSession(std::nullopt);
    hideWarning();
    microwave().resetStare();
    b_.setActiveBreakMin(breakMinutes);
    b_.setInjectedActivities(dispatch().wheelActivities(b_.catalog(), now()));
    b_.setAct(std::nullopt);
    b_.setRerolls(2);
    b_.setSnoozed(false);  // a new wheel offers its own "1 more minute"
    enterStage(Stage::choosing, Screens::show);
    b_.persist();
    render();
    later(0.7, [this] { spin(false); });
}

void AppDelegate::spin(bool reroll) {
    // One spin at a time: a second call while the wheel turns is dropped before it can cost a
    // reroll.
    if (b_.stage() != Stage::choosing || b_.spinning()) return;
    if (reroll) {
        if (b_.rerolls() < 1) return;
        b_.setRerolls(b_.rerolls() - 1);
    }
    refreshHousehold();
    const QDateTime t = now();
    const Catalog catalog = b_.catalog();
    b_.setInjectedActivities(dispatch().wheelActivities(catalog, t));

    // The last landed activity, read before setAct clears it below, so the draw is told which one
    // was just shown.
    std::optional<QString> avoid;
    if (b_.act()) avoid = b_.act()->id;
    const Draw draw = Engine::draw(catalog, b_.history(), t, avoid, reroll, b_.household(), b_.injectedActivities(),
                                   p_.random, b_.cal());
    const Reel reel = buildReel(draw, catalog, p_.random);

    b_.setReel(reel.tiles);
    b_.setReelPos(0);
    demoDur_ = reel.duration;
    b_.setReelAnim(Brain::ReelAnim{0, reel.target, t, reel.duration});
    b_.setSpinning(true);
    b_.setAct(std::nullopt);
    b_.setLandedAt(std::nullopt);
    b_.setCelebrating(false);

    // Ties the timers below to this spin, so those of an older one do nothing when they fire late.
    const LatestRequest::Ticket ticket = spins_.next();
    for (double at : reelTickTimes(reel.target, reel.duration))
        later(at, [this, ticket] {
            if (ticket.current() && b_.spinning()) sound(QStringLiteral("Tink"), true);
        });

    // The pick and the anchored flag are captured by value, because the draw is a local that is
    // gone when the wheel lands.
    later(reel.duration, [this, ticket, target = reel.target, pick = draw.pick, anchored = draw.anchored] {
        if (!ticket.current()) return;  // a reset or a newer spin took over
        if (b_.stage() != Stage::choosing) {
            // The wheel was left while turning: stop it, so the next wheel can spin.
            b_.setSpinning(false);
            b_.setReelAnim(std::nullopt);
            return;
        }
        const QDateTime landed = now();
        b_.setReelPos(target);
        b_.setReelAnim(std::nullopt);
        b_.setAnchored(anchored);
        b_.setAct(pick);
        b_.setSpinning(false);
        b_.setLandedAt(landed);
        b_.setCelebrating(true);
        sound(anchored ? QStringLiteral("Hero") : QStringLiteral("Purr"));
        b_.persist();
        later(2.8, [this, landed] {
            // Matching the landing time keeps this timer from ending the celebration of a later
            // landing.
            if (b_.landedAt() == landed) b_.setCelebrating(false);
        });
    });
}

void AppDelegate::alreadyDone() {
    if (!b_.act() || b_.stage() != Stage::choosing || b_.spinning()) return;
    const Activity a = *b_.act();
    const QDateTime t = now();
    Done d;
    d.id = a.id;
    d.category = a.category;
    d.at = t;
    d.note = Done::NoteAlreadyDone;
    // A skipped record is passed over when followAdoptedBreak looks for the break that ended on
    // the phone.
    d.skipped = true;
    addToHistory(d);
    ding_.claimRoom(a, t.addSecs(60), QStringLiteral("spotless"), std::nullopt);
    // The record is added first, so this draw already sees it in the history. Passing false leaves
    // the rerolls untouched.
    spin(false);
}

void AppDelegate::snooze() {
    // One snooze per wheel: the flag stays set until beginChoosing clears it or the snoozed minute
    // ends in elastic mode.
    if (b_.snoozed()) return;
    hideWarning();
    microwave().resetStare();
    b_.setSnoozed(true);
    enterStage(Stage::working, Screens::hide);
    b_.setWarned(true);
    // The extra minute runs as a working block. When it is over the tick calls endBlock, which
    // opens the wheel again or, under an evening lock, shows the day-off screen. In elastic mode
    // the snoozed flag makes this end time count instead of the agent watcher.
    b_.setEndAt(now().addSecs(60));
    b_.persist();
    render();
}
