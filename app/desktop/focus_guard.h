#pragma once

#include "app/desktop/focus_guard_controls.h"
#include "ports/focus_guard.h"
#include "platform/activation/activation_source.h"
#include "platform/opener/opener.h"

#include <QDateTime>
#include <QList>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Brain;
class Clock;
class Sounds;

// The focus guard: while the working part of the day runs and the user has
// switched it on, an application that comes to the front is hidden unless the
// allow list ("allowlist.json", read at every activation) lets it be; then
// "Funk" plays and the status title names it for 2.5 s. It never sweeps the
// applications already open. Never hidden: the program itself, applications
// that are not regular (panels, docks, utilities) and the protected ones
// (the desktop shell, screen lockers, password prompts), and the program that
// one of our own entries opened (see openedByUs()).
class DesktopFocusGuard final : public FocusGuard, public FocusGuardControls {
public:
    struct Services {
        Brain &brain;
        const Clock &clock;
        Sounds &sounds;
        ActivationSource &source;
        Opener &opener;
        qint64 ownPid;                 // this program's process
        std::function<void()> render;  // redraws the status item
    };
    explicit DesktopFocusGuard(Services s);

    // FocusGuard: starts watching activations (once, at launch).
    void start() override;

    // Whether the guard acts now: the setting on, the morning check-in done,
    // no day lock, and the stage one of the work stages.
    bool guarding() const;
    // Judges the application that just came to the front; hides it when the rules say so.
    void police(const Activation &app);

    // How long after we asked the desktop to open something the program that
    // comes up for it is recognised.
    static constexpr qint64 kOpenedPassMs = 20'000;
    // We asked the desktop to open a file or folder (the allow list, the
    // activities file): a pass waits for the program that opens it. The first
    // application the guard would hide that comes to the front while a pass
    // waits (kOpenedPassMs from the ask) takes the oldest one, and is taken for
    // the program that opened the file: it is never hidden while the program
    // runs. (Its process can't be known: the desktop's opener starts it, or
    // hands the file to an instance already running.) Each ask has a pass of
    // its own; the number returned names it for openAnswered().
    quint64 openedByUs();
    // The desktop answered ask `ask`. When nothing opened, its pass goes: one
    // still waiting is withdrawn, and the program that took it already (another
    // program, since none was opened) may be hidden again. When a program was
    // started or the answer did not come in time (a slow launch's program comes
    // up after the answer), a pass still waiting runs kOpenedPassMs from now.
    // Another ask's pass stays as it is.
    void openAnswered(quint64 ask, Opener::Opened opened);

    // FocusGuardControls.
    bool available() const override;
    void toggleGuard() override;
    void editAllow() override;

    // The block banner: the name of the application last hidden, and until when it shows.
    const QString &blocked() const { return blocked_; }
    const std::optional<QDateTime> &blockedUntil() const { return blockedUntil_; }

    // Whether `id` matches an entry of `entries`: equal, or beginning with the
    // text before an entry's trailing "*"; case does not count.
    static bool allows(const QStringList &entries, const QString &id);

private:
    QStringList allowList();
    // Not the program itself, a panel, a protected program or one we opened: the guard may judge it.
    bool mayHide(const Activation &app) const;

    Services s_;
    QString blocked_;
    std::optional<QDateTime> blockedUntil_;
    bool started_ = false;
    bool toldBroken_ = false;  // the broken list was reported; again only once it was read well in between
    // A pass for the program one of our asks opens.
    struct Pass {
        quint64 ask;
        QDateTime until;        // it waits until then
        bool answered = false;  // the desktop answered the ask
    };
    QList<Pass> passes_;  // not taken yet, oldest first
    quint64 asks_ = 0;
    QHash<QString, quint64> opened_;  // the programs we opened, never hidden: id → the ask whose pass it took
};
