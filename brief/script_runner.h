#pragma once

#include "brief/leftover_stop.h"
#include "brief/run_processes.h"
#include "model/brain.h"
#include "platform/core/clock.h"
#include "platform/core/scheduler.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Runs one morning or evening job of the brief script. Starts it and returns
// at once; `done(ok)` is called once, on the main thread, after the job was
// judged (or failed to start). The gates make sure only one job runs.
class ScriptRunner {
public:
    using Done = std::function<void(bool ok)>;
    virtual ~ScriptRunner() = default;
    virtual void run(const QString &script, bool evening, Done done) = 0;
};

// How long a job may run, and how long its processes get to end after the
// stop request before they are killed.
struct RunnerTimes {
    double watchdog = 600;  // seconds after the launch
    double grace = 10;      // seconds between the stop request and the kill
    double poll = 0.2;      // seconds between the keeper's looks at what it holds
    double watch = 0.1;     // seconds between looks at the brief's size while the script runs
};

// The brief script through "/bin/sh" in the app folder, under the run's keeper
// (RunKeeper: `keeper` started with its flag; the program's own executable),
// in a process group of its own, with "brief.out" as its output, "brief.log"
// as its errors, the null device as its input and WRENFIELD_DIR,
// WRENFIELD_OUT and WRENFIELD_KIND set, and the run's mark
// (RunProcesses::markName), by which a start after a crash tells the run's
// processes from others.
// It refreshes the context and prompt files first, records the job in
// "brief-status.json", and judges the outcome (RunVerdict): the brief the
// script wrote to WRENFIELD_OUT by the time it ended, else the one extracted
// from its output (read up to 1 MiB). WRENFIELD_OUT is a path of the run's
// own (UnfinishedBrief), cleared of whatever is there before each run, whose
// brief replaces today's brief only once judged good; a brief the reader
// would not show (over FileLimits::briefBytes) fails with the reason.
// A script that other users could change is not run (ScriptCheck).
// The output and errors come through pipes and are written to their files up
// to 4 MiB each; the brief may not pass what the brief reader reads. A run
// that passes a limit, or whose output cannot be written, is killed at once
// and fails with the reason. A stop (the watchdog) signals every process of
// the run (everything under the keeper: what left the script's group and
// tree included), and kills them after the grace; a script that ended leaves
// nothing running: its leftovers are stopped the same way before the
// judging. What the keeper cannot stop within a grace after its kill fails
// the run, named ("could not stop PID N (sleep)").
// A good run's brief is put in place while the run's file still holds it,
// and that file is cleared only once the status is saved: a start after a
// crash in between finds the run "ok". A failed job leaves today's brief as
// it is (a brief pasted during the run included).
// A quit during a job kills everything of it, waits for the keeper until it
// ended or said that all it can kill is dead (it then finishes by itself,
// and the run's record stays for a later start), and records the job failed
// ("stopped because Wrenfield quit", naming what could not be stopped); so
// does an exit without unwinding (a lost display), at exit. A folder at the
// run's path is then moved aside, and removed at the next start: a quit
// waits for no removal of a folder, nor does a start or a run (the record
// of a run's processes is written while one goes on). What a run of a
// crashed program left running is stopped off the UI thread when the runner
// is made (LeftoverStop); no job starts before that has ended. Its status,
// still "running", reads "ok" when its brief was put in place, else failed
// ("Wrenfield ended while the brief was being written", naming what could
// not be stopped); what it wrote of its brief is removed, so today's brief
// is the one from before that run.
class ShellScriptRunner final : public ScriptRunner {
public:
    struct Hooks {
        std::function<void()> writeContext;
        std::function<void(bool evening)> writePrompt;
        std::function<QString()> startDetail;  // the status detail a job starts with (what its context lacks)
    };

    ShellScriptRunner(Brain &brain, const Clock &clock, Scheduler &scheduler, QString keeper, Hooks hooks,
                      RunnerTimes times = {},
                      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                      QString home = QString());
    ~ShellScriptRunner() override;
    ShellScriptRunner(const ShellScriptRunner &) = delete;
    ShellScriptRunner &operator=(const ShellScriptRunner &) = delete;

    void run(const QString &script, bool evening, Done done) override;

    // The script's environment: `base` with PATH extended (an unset or empty
    // PATH counts as none) and the three WRENFIELD_ variables.
    static QProcessEnvironment scriptEnvironment(const QProcessEnvironment &base, const QString &home,
                                                 const QString &dir, const QString &target, const QString &kind);

    // "brief.out" and "brief.log" are written up to this size each.
    static constexpr qint64 maxStreamBytes = qint64(4) << 20;
    // The file that lists the processes of the run in progress.
    static QString recordName();

    // True while what a crashed program's run left running is being stopped:
    // a job asked for meanwhile starts once that has ended.
    bool stoppingLeftovers() const { return leftovers_ != nullptr; }

private:
    struct Job;
    struct Asked {
        QString script;
        bool evening;
        Done done;
    };
    // How long a quit waits for a keeper that does nothing.
    static constexpr int kQuitWaitMs = 5000;

    // At start: a crashed program's run, and what it left running.
    void settleCutShortRun();
    void leftoversStopped(const RunProcesses::Stopped &stopped);
    // The steps of a job: made, recorded, its keeper made ready, heard, started.
    std::shared_ptr<Job> makeJob(const QString &script, bool evening, Done done);
    void begin(Job &job);
    bool makeKeeper(const std::shared_ptr<Job> &job);
    void listen(const std::shared_ptr<Job> &job);
    void onFinished(const std::shared_ptr<Job> &job, int exitCode, QProcess::ExitStatus how);
    void onFailedToStart(const std::shared_ptr<Job> &job);
    void onStarted(const std::shared_ptr<Job> &job);
    void launch(const std::shared_ptr<Job> &job);
    // Quitting.
    void quitJob(Job &job);
    void endKeeper(Job &job);
    void stopAtExit();
    static void quitAtExit();

    void saveStatus(const BriefStatus &status);
    void writeStatus(const BriefStatus &status) const;
    void refuse(bool evening, const QString &why, Done done);
    void drain(const std::shared_ptr<Job> &job, bool errors);
    void watch(const std::shared_ptr<Job> &job);
    void stopAtOnce(const std::shared_ptr<Job> &job, const QString &why);
    void stopGroup(const std::shared_ptr<Job> &job);
    void ended(const std::shared_ptr<Job> &job);
    void judge(const std::shared_ptr<Job> &job);
    bool place(const Job &job, const QByteArray &brief, bool printed, QString &why) const;
    void forget(const std::shared_ptr<Job> &job);

    Brain &brain_;
    const Clock &clock_;
    Scheduler &scheduler_;
    QString keeper_;
    Hooks hooks_;
    RunnerTimes times_;
    QProcessEnvironment environment_;
    QString home_;
    QString keeperShown_;  // the path the keeper shows as its program
    QList<std::shared_ptr<Job>> jobs_;
    std::unique_ptr<LeftoverStop> leftovers_;  // while what a crashed run left is stopped
    std::optional<BriefStatus> cutShort_;      // that run's status, failed, as saved at start
    QList<Asked> asked_;                       // jobs asked for meanwhile
};
