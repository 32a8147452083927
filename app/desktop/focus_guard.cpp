/*
 * Hides applications that come to the front during work unless a rule lets them be. start() routes
 * each activation into police(), which looks at the waiting passes, guarding(), mayHide() and the
 * allow list in that order. openedByUs() adds a pass, openAnswered() prolongs or withdraws it, and
 * police() turns it into an exemption in opened_, keyed by lower-case id.
 */
#include "app/desktop/focus_guard.h"

#include "app/desktop/passing_opener.h"
#include "model/brain.h"
#include "platform/activation/protected_apps.h"
#include "platform/core/clock.h"
#include "platform/core/sounds.h"
#include "platform/opener/opener.h"

#include <QUrl>

#include <algorithm>
#include <cstdio>

DesktopFocusGuard::DesktopFocusGuard(Services s) : s_(std::move(s)) {}

void DesktopFocusGuard::start() {
    if (started_) return;
    started_ = true;
    s_.source.start([this](const Activation &app) { police(app); });
}

bool DesktopFocusGuard::guarding() const {
    const Brain &b = s_.brain;
    if (!b.focusGuard()) return false;
    if (!b.morningDone()) return false;
    if (b.lock()) return false;
    const Stage stage = b.stage();
    return stage == Stage::workReady || stage == Stage::working || stage == Stage::workPaused;
}

bool DesktopFocusGuard::mayHide(const Activation &app) const {
    if (app.id.isEmpty()) return false;
    // A pid of 0 or less can't identify a process, so it is not compared and the remaining tests
    // decide.
    if (app.pid > 0 && app.pid == s_.ownPid) return false;
    if (!app.regular) return false;
    if (isProtectedApp(app.id)) return false;
    return !opened_.contains(app.id.toLower());
}

quint64 DesktopFocusGuard::openedByUs() {
    // Ask numbers start at 1, and appending keeps the list oldest first, which the search in
    // police() relies on.
    passes_.append({++asks_, s_.clock.now().addMSecs(kOpenedPassMs)});
    return asks_;
}

void DesktopFocusGuard::openAnswered(quint64 ask, Opener::Opened opened) {
    const auto pass = std::find_if(passes_.begin(), passes_.end(), [ask](const Pass &p) { return p.ask == ask; });
    if (opened == Opener::Opened::no) {
        if (pass != passes_.end()) passes_.erase(pass);
        // The pass may be spent already; the exemption carries its ask's number, so exactly that
        // one is undone.
        opened_.removeIf([ask](QHash<QString, quint64>::iterator taken) { return taken.value() == ask; });
        return;
    }
    if (pass == passes_.end()) return;  // taken already
    pass->until = s_.clock.now().addMSecs(kOpenedPassMs);
    pass->answered = true;
}

void DesktopFocusGuard::police(const Activation &app) {
    // A pass answered and run out has nothing more to wait for.
    const QDateTime now = s_.clock.now();
    // An unanswered pass stays listed after its time, because openAnswered() can still renew it:
    // asked at 0 s it lapses at 20 s, but an answer at 25 s makes it wait again until 45 s.
    passes_.removeIf([&now](const Pass &p) { return p.answered && now >= p.until; });
    const auto pass = std::find_if(passes_.begin(), passes_.end(), [&now](const Pass &p) { return now < p.until; });
    // A pass is taken whether the guard acts now or not: an editor opened
    // during a break is still let be once the work goes on.
    if (pass == passes_.end() && !guarding()) return;
    // Both tests come before the pass is spent, so a protected or allowed application that comes
    // up first doesn't use it up.
    if (!mayHide(app)) return;
    if (allows(allowList(), app.id)) return;
    if (pass != passes_.end()) {
        opened_.insert(app.id.toLower(), pass->ask);
        passes_.erase(pass);
        return;
    }
    s_.source.hide(app);
    s_.sounds.play(QStringLiteral("Funk"), false);
    blockedUntil_ = now.addMSecs(2500);
    blocked_ = app.name.isEmpty() ? app.id : app.name;
    if (s_.render) s_.render();
}

bool DesktopFocusGuard::allows(const QStringList &entries, const QString &id) {
    for (const QString &e : entries) {
        if (e.endsWith(QLatin1Char('*'))) {
            // Dropping the star leaves the prefix: "org.example.*" matches "Org.Example.Editor",
            // and a lone "*" leaves an empty prefix that matches every id.
            if (id.startsWith(QStringView(e).chopped(1), Qt::CaseInsensitive)) return true;
        } else if (id.compare(e, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QStringList DesktopFocusGuard::allowList() {
    const Brain::AllowRead read = s_.brain.allowlistRead();
    if (read.failed && !toldBroken_) {
        std::fprintf(stderr,
                     "wrenfield: %s can't be read; the focus guard uses its built-in allow list until it is mended\n",
                     qPrintable(s_.brain.allowURL()));
    }
    toldBroken_ = read.failed;
    return read.ids;
}

bool DesktopFocusGuard::available() const { return s_.source.available(); }

void DesktopFocusGuard::toggleGuard() { s_.brain.setFocusGuard(!s_.brain.focusGuard()); }

void DesktopFocusGuard::editAllow() {
    s_.brain.allowlistRead();  // makes the file from the built-in list when it is missing
    PassingOpener(s_.opener, *this).open(QUrl::fromLocalFile(s_.brain.allowURL()));
}
