#include "brief/script_runner.h"

#include "brief/background_writes.h"
#include "brief/capped_file.h"
#include "brief/run_keeper.h"
#include "brief/run_processes.h"
#include "brief/run_verdict.h"
#include "brief/script_check.h"
#include "brief/text_files.h"
#include "brief/unfinished_brief.h"
#include "model/file_limits.h"
#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kRunning = QStringLiteral("running");
const QString kFailed = QStringLiteral("failed");
const QString kOut = QStringLiteral("brief.out");
const QString kLog = QStringLiteral("brief.log");
const QString kOk = QStringLiteral("ok");

// A limit as the status says it: "4 MiB", "256 KiB".
QString sizeText(qint64 bytes) {
    if (bytes % FileLimits::MiB == 0) return QString::number(bytes / FileLimits::MiB) + QStringLiteral(" MiB");
    if (bytes % FileLimits::KiB == 0) return QString::number(bytes / FileLimits::KiB) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

// The size of the file at `path` (a link's own: none is followed); -1 when there is none.
qint64 sizeOf(const QString &path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return qint64(st.st_size);
}

// The path the keeper shows as its program: the program's own file, also
// when it is started through a link to it (/proc/self/exe, whose target
// reads " (deleted)" once an upgrade replaced the file).
QString shownPath(const QString &keeper) {
    const QFileInfo info(keeper);
    if (!info.isSymLink()) return keeper;
    QString target = info.symLinkTarget();
    if (target.endsWith(QStringLiteral(" (deleted)"))) target.chop(10);
    return target.isEmpty() ? keeper : target;
}

// The keeper's exec, made before the fork (nothing is allocated after it):
// its file, and a command line whose first word is the program's own path,
// so that it shows as the program, not as the link it was started through.
struct KeeperExec {
    QByteArray file;
    std::vector<QByteArray> words, variables;
    std::vector<char *> argv, envp;

    KeeperExec(const QString &keeper, const QString &shown, const QStringList &arguments,
               const QProcessEnvironment &environment)
        : file(QFile::encodeName(keeper)) {
        words.push_back(QFile::encodeName(shown));
        for (const QString &a : arguments) words.push_back(a.toLocal8Bit());
        for (const QString &v : environment.toStringList()) variables.push_back(v.toLocal8Bit());
        for (QByteArray &w : words) argv.push_back(w.data());
        for (QByteArray &v : variables) envp.push_back(v.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
    }
};

// In the keeper's process, before it starts: a process group of its own, a
// stop when the program ends (whatever ends it), the default dispositions of
// the signals the program ignores, and no descriptor of the program but the
// three streams (a library's descriptor without close-on-exec included) and
// the keeper's end of the control socket.
void prepareKeeper(pid_t program, int control) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
    if (::getppid() != program) ::_exit(127);  // the program ended before the line above
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::fcntl(control, F_SETFD, 0);
}

// The runner whose jobs a program that exits without unwinding (the display
// connection lost ends it so) still stops and records; at most one at a time.
ShellScriptRunner *atExit = nullptr;

// Keepers that go on after the program quit (all they could kill is dead;
// they give up on the rest by themselves): their process objects are never
// destroyed while they run, which would kill them.
void leaveRunning(std::unique_ptr<QProcess> process) {
    static QObject *const goingOn = new QObject;
    QProcess *p = process.release();
    p->setParent(goingOn);
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
}

QString named(const std::vector<RunProcesses::Left> &left) {
    QStringList names;
    for (const RunProcesses::Left &l : left) names << QStringLiteral("PID %1 (%2)").arg(l.pid).arg(l.name);
    return names.isEmpty() ? QString() : QStringLiteral("; could not stop ") + names.join(QStringLiteral(", "));
}
}  // namespace

struct ShellScriptRunner::Job {
    QString script;
    QString scriptName;
    bool evening = false;
    QString target;
    QString runFile;  // where the script writes the brief (WRENFIELD_OUT) until it was judged
    QDateTime started;
    BriefStatus status;  // as saved at the start
    Done done;
    std::unique_ptr<RunProcesses> processes;  // before the process: it outlives the QProcess
    std::unique_ptr<QProcess> process;        // the run's keeper
    CappedFile out, log;
    bool killed = false;    // the watchdog stopped it
    int keeperSignal = 0;   // the signal that ended the keeper (killed, it stopped nothing)
    QString stoppedFor;     // why it was killed at once (a limit passed, its output not writable)
    bool stopping = false;  // the run was asked to stop (once)
    bool killing = false;   // stopped at once: every process of the run is killed
    bool finished = false;  // done was called
    int exitCode = 0;
    Scheduler::JobId watchdog = 0, watcher = 0;
    // At a quit: the keeper goes on by itself, or does nothing at all.
    RunProcesses::Wait atQuit = RunProcesses::Wait::ended;

    bool scriptRuns() const { return process && process->state() != QProcess::NotRunning; }
};

QString ShellScriptRunner::recordName() { return QStringLiteral("brief-run.pids"); }

ShellScriptRunner::ShellScriptRunner(Brain &brain, const Clock &clock, Scheduler &scheduler, QString keeper,
                                     Hooks hooks, RunnerTimes times, QProcessEnvironment environment, QString home)
    : brain_(brain),
      clock_(clock),
      scheduler_(scheduler),
      keeper_(std::move(keeper)),
      hooks_(std::move(hooks)),
      times_(times),
      environment_(std::move(environment)),
      home_(home.isEmpty() ? QDir::homePath() : std::move(home)),
      keeperShown_(shownPath(keeper_)) {
    // A run of a program that crashed (or was killed) still says "running".
    settleCutShortRun();
    // What it wrote of its brief never became a brief: the gates try again.
    if (UnfinishedBrief::removeLeftovers(brain_.dir()))
        std::fprintf(stderr, "wrenfield: removed the unfinished brief of an earlier brief run\n");
    // And it may have left processes running: they are stopped off the UI thread.
    const QString record = QDir(brain_.dir()).filePath(recordName());
    struct stat st;
    if (::lstat(QFile::encodeName(record).constData(), &st) == 0 ||
        !BackgroundWrites::wait(BackgroundWrites::files, 0)) {
        leftovers_ = std::make_unique<LeftoverStop>(record, qRound(times_.grace * 1000),
                                                    [this](const RunProcesses::Stopped &s) { leftoversStopped(s); });
        stopAtExit();
    }
}

// A program that exits without unwinding still stops this runner's jobs, and
// does not wait for its stop of what a crashed run left.
void ShellScriptRunner::stopAtExit() {
    static const bool registered = std::atexit(&ShellScriptRunner::quitAtExit) == 0;
    (void)registered;
    atExit = this;
}

// The run a crash cut short put its brief in place (its file still holds
// what today's brief holds): it is "ok". Otherwise it failed: the program
// ended during it.
void ShellScriptRunner::settleCutShortRun() {
    const auto bytes = SafeFiles::readAll(brain_.briefStatusURL(), FileLimits::briefStatusBytes);
    std::optional<BriefStatus> left = bytes ? decodeBriefStatus(*bytes) : std::nullopt;
    if (!left || left->state != kRunning) return;
    const QFileInfo target(left->brief);
    // A brief of this folder's, not a run's file: the status file may have been edited.
    const QString name = target.fileName();
    const bool ours = target.absolutePath() == QFileInfo(brain_.dir()).absoluteFilePath() &&
                      name.startsWith(QStringLiteral("briefing-")) && name.endsWith(QStringLiteral(".md")) &&
                      !name.endsWith(QStringLiteral(".writing.md"));
    if (ours && UnfinishedBrief::placedBefore(left->brief)) {
        left->state = kOk;
        left->detail.clear();
        left->finished = target.lastModified().toUTC();
    } else {
        left->state = kFailed;
        left->detail = BriefStatus::endedDetail();
        left->finished = clock_.now();
        cutShort_ = left;
    }
    saveStatus(*left);
}

void ShellScriptRunner::leftoversStopped(const RunProcesses::Stopped &stopped) {
    leftovers_.reset();
    if (const int n = stopped.count)
        std::fprintf(stderr, "wrenfield: stopped %d process%s that an earlier brief run left running\n", n,
                     n == 1 ? "" : "es");
    if (cutShort_ && !stopped.left.empty()) {
        cutShort_->detail += named(stopped.left);
        saveStatus(*cutShort_);
    }
    cutShort_.reset();
    // What the stopped processes still wrote of that run's brief.
    UnfinishedBrief::removeLeftovers(brain_.dir());
    const QList<Asked> asked = std::exchange(asked_, {});
    for (const Asked &a : asked) run(a.script, a.evening, a.done);
}

ShellScriptRunner::~ShellScriptRunner() {
    // The program quits during a job: nothing of the job runs any more,
    // neither the script nor what it started (there is no time left for a
    // grace), what it wrote of its brief is removed, and the job has failed.
    // A stop of what a crashed run left is cut short.
    if (atExit == this) atExit = nullptr;
    leftovers_.reset();
    BackgroundWrites::dropTreeRemovals();  // what a run left at its path goes at the next start
    for (const auto &job : jobs_) {
        scheduler_.cancel(job->watchdog);
        scheduler_.cancel(job->watcher);
        if (job->process) job->process->disconnect();
        quitJob(*job);
        endKeeper(*job);
    }
}

// The keeper kills everything of the run. It is waited for until it ended,
// or said that all it can kill is dead (it then goes on by itself, and the
// record stays for a later start); what it last held is killed here too
// when it does neither in time. Plain calls and files: this also runs at
// exit, when the event loop runs no more.
void ShellScriptRunner::quitJob(Job &job) {
    if (!job.finished) {
        job.finished = true;
        job.processes->kill();
        job.atQuit = job.processes->waitForKeeper(kQuitWaitMs);
        std::vector<RunProcesses::Left> left;
        if (job.atQuit != RunProcesses::Wait::ended) left = job.processes->killHeld();
        job.processes->finish(job.atQuit == RunProcesses::Wait::killed);
        // The record is written or gone before the program.
        BackgroundWrites::wait(BackgroundWrites::files, kQuitWaitMs);
        BriefStatus status = job.status;
        status.state = kFailed;
        status.finished = clock_.now();
        status.detail = BriefStatus::quitDetail() + named(left);
        writeStatus(status);  // the file alone: the views that show the status go first
    }
    // What the run wrote of its brief never becomes a brief; a folder there
    // goes at the next start.
    UnfinishedBrief::clear(job.runFile, UnfinishedBrief::FolderGoes::atNextStart);
}

// The keeper's process object goes with the runner: a keeper that ended is
// reaped, one that goes on is left to, and one that does nothing is killed.
void ShellScriptRunner::endKeeper(Job &job) {
    if (!job.scriptRuns()) return;
    switch (job.atQuit) {
        case RunProcesses::Wait::killed:
            leaveRunning(std::move(job.process));
            return;
        case RunProcesses::Wait::timedOut:
            job.process->kill();
            break;
        case RunProcesses::Wait::ended:
            if (job.process->waitForFinished(kQuitWaitMs)) return;
            job.process->kill();
            break;
    }
    job.process->waitForFinished(kQuitWaitMs);
}

void ShellScriptRunner::quitAtExit() {
    if (!atExit) return;
    atExit->leftovers_.reset();
    BackgroundWrites::dropTreeRemovals();
    for (const auto &job : atExit->jobs_) atExit->quitJob(*job);
    atExit = nullptr;
}

QProcessEnvironment ShellScriptRunner::scriptEnvironment(const QProcessEnvironment &base, const QString &home,
                                                         const QString &dir, const QString &target,
                                                         const QString &kind) {
    QProcessEnvironment env = base;
    QString path = base.value(QStringLiteral("PATH"));
    if (path.isEmpty()) path = QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
    const QStringList extra{QStringLiteral("/home/linuxbrew/.linuxbrew/bin"), QStringLiteral("/usr/local/bin"),
                            home + QStringLiteral("/.local/bin"), home + QStringLiteral("/bin")};
    env.insert(QStringLiteral("PATH"), path + QLatin1Char(':') + extra.join(QLatin1Char(':')));
    env.insert(QStringLiteral("WRENFIELD_DIR"), dir);
    env.insert(QStringLiteral("WRENFIELD_OUT"), target);
    env.insert(QStringLiteral("WRENFIELD_KIND"), kind);
    return env;
}

void ShellScriptRunner::saveStatus(const BriefStatus &status) {
    brain_.setBriefStatus(status);
    writeStatus(status);
}

void ShellScriptRunner::writeStatus(const BriefStatus &status) const {
    if (auto bytes = encodeBriefStatus(status)) BriefText::writeRegular(brain_.briefStatusURL(), *bytes);
}

void ShellScriptRunner::refuse(bool evening, const QString &why, Done done) {
    std::fprintf(stderr, "wrenfield: %s\n", qPrintable(why));
    BriefStatus status;
    status.state = kFailed;
    status.kind = evening ? QStringLiteral("evening") : QStringLiteral("morning");
    status.started = clock_.now();
    status.finished = status.started;
    status.brief = evening ? brain_.eveningURL() : brain_.briefingURL();
    status.detail = why;
    saveStatus(status);
    if (done) done(false);
}

void ShellScriptRunner::run(const QString &script, bool evening, Done done) {
    // What a crashed program's run left running is stopped first.
    if (leftovers_) {
        asked_.append({script, evening, std::move(done)});
        return;
    }
    if (const auto why = ScriptCheck::refusal(script)) {
        refuse(evening, *why, std::move(done));
        return;
    }
    const std::shared_ptr<Job> job = makeJob(script, evening, std::move(done));
    begin(*job);
    if (!makeKeeper(job)) return;
    listen(job);
    launch(job);
}

std::shared_ptr<ShellScriptRunner::Job> ShellScriptRunner::makeJob(const QString &script, bool evening, Done done) {
    auto job = std::make_shared<Job>();
    job->script = script;
    job->scriptName = QFileInfo(script).fileName();
    job->evening = evening;
    job->target = evening ? brain_.eveningURL() : brain_.briefingURL();
    job->runFile = UnfinishedBrief::pathFor(job->target);
    job->started = clock_.now();
    job->done = std::move(done);
    return job;
}

// The context and prompt files, the status "running", and the run's own path cleared.
void ShellScriptRunner::begin(Job &job) {
    if (hooks_.writeContext) hooks_.writeContext();
    if (hooks_.writePrompt) hooks_.writePrompt(job.evening);
    BriefStatus status;
    status.state = kRunning;
    status.kind = job.evening ? QStringLiteral("evening") : QStringLiteral("morning");
    status.started = job.started;
    status.brief = job.target;
    if (hooks_.startDetail) status.detail = hooks_.startDetail();
    job.status = status;
    saveStatus(status);
    UnfinishedBrief::clear(job.runFile);  // whatever is there after the run, the script wrote
}

// The control socket, the output files and the keeper's process, made ready
// to start; false when the run failed already (it was recorded).
bool ShellScriptRunner::makeKeeper(const std::shared_ptr<Job> &job) {
    const QDir dir(brain_.dir());
    job->processes = std::make_unique<RunProcesses>(dir.filePath(recordName()));
    if (!job->processes->open()) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        refuse(job->evening, QStringLiteral("couldn't start %1: %2").arg(job->scriptName, why), std::move(job->done));
        return false;
    }
    job->process = std::make_unique<QProcess>();
    QProcess &p = *job->process;
    const int control = job->processes->keeperEnd();
    const QStringList arguments{QString::fromLatin1(RunKeeper::flag), QString::number(control),
                                QString::number(qRound(times_.grace * 1000)),
                                QString::number(qRound(times_.poll * 1000)), job->script};
    QProcessEnvironment environment =
        scriptEnvironment(environment_, home_, brain_.dir(), job->runFile, job->status.kind);
    environment.insert(QString::fromLatin1(RunProcesses::markName), QString::fromLatin1(job->processes->mark()));
    p.setProgram(keeper_);
    p.setArguments(arguments);
    p.setWorkingDirectory(brain_.dir());
    p.setProcessEnvironment(environment);
    p.setStandardInputFile(QProcess::nullDevice());
    // A stream whose file cannot be made stays the program's own.
    const bool log = job->log.create(dir.filePath(kLog), maxStreamBytes);
    const bool out = job->out.create(dir.filePath(kOut), maxStreamBytes);
    if (out && log)
        p.setProcessChannelMode(QProcess::SeparateChannels);
    else if (out)
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else if (log)
        p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    else
        p.setProcessChannelMode(QProcess::ForwardedChannels);
    const pid_t program = ::getpid();
    // The keeper is started here, with its name, once its process is ready;
    // should that fail, the process object's own start of it says why.
    auto exec = std::make_shared<const KeeperExec>(keeper_, keeperShown_, arguments, environment);
    p.setChildProcessModifier([program, control, exec] {
        prepareKeeper(program, control);
        ::execve(exec->file.constData(), exec->argv.data(), exec->envp.data());
    });
    return true;
}

void ShellScriptRunner::listen(const std::shared_ptr<Job> &job) {
    QProcess &p = *job->process;
    std::weak_ptr<Job> weak = job;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [this, weak] {
        if (auto j = weak.lock()) drain(j, false);
    });
    QObject::connect(&p, &QProcess::readyReadStandardError, [this, weak] {
        if (auto j = weak.lock()) drain(j, true);
    });
    QObject::connect(&p, &QProcess::finished, [this, weak](int exitCode, QProcess::ExitStatus how) {
        if (auto j = weak.lock()) onFinished(j, exitCode, how);
    });
    QObject::connect(&p, &QProcess::errorOccurred, [this, weak](QProcess::ProcessError error) {
        if (auto j = weak.lock(); j && error == QProcess::FailedToStart && !j->finished) onFailedToStart(j);
    });
    QObject::connect(&p, &QProcess::started, [this, weak] {
        if (auto j = weak.lock()) onStarted(j);
    });
}

void ShellScriptRunner::onFinished(const std::shared_ptr<Job> &job, int exitCode, QProcess::ExitStatus how) {
    drain(job, false);
    drain(job, true);
    job->processes->hearAll();  // how the script ended, and what was left
    job->exitCode = exitCode;
    // A keeper that was killed could stop nothing: what it held is killed
    // here, and so is the script's group. The run did not end by itself. (A
    // crashed process's exit code is the signal.)
    if (how == QProcess::CrashExit) {
        job->keeperSignal = exitCode;
        job->processes->killHeld();
    }
    ended(job);
}

void ShellScriptRunner::onFailedToStart(const std::shared_ptr<Job> &job) {
    BriefStatus failed = job->status;
    failed.state = kFailed;
    failed.finished = clock_.now();
    failed.detail =
        QStringLiteral("couldn't start ") + job->scriptName + QStringLiteral(": ") + job->process->errorString();
    saveStatus(failed);
    job->finished = true;
    job->processes->finish();
    UnfinishedBrief::clear(job->runFile);
    Done d = std::move(job->done);
    forget(job);
    if (d) d(false);
}

void ShellScriptRunner::onStarted(const std::shared_ptr<Job> &job) {
    std::weak_ptr<Job> weak = job;
    job->watchdog = scheduler_.after(times_.watchdog, [this, weak] {
        auto j = weak.lock();
        if (!j || !j->scriptRuns()) return;
        j->killed = true;
        stopGroup(j);
    });
    job->watcher = scheduler_.every(times_.watch, [this, weak] {
        if (auto j = weak.lock()) watch(j);
    });
}

void ShellScriptRunner::launch(const std::shared_ptr<Job> &job) {
    jobs_.append(job);
    job->process->start();
    // The run is known from the fork on, not from the started signal the
    // event loop delivers later: a quit, a lost display or a stop in between
    // finds the keeper.
    if (job->process && job->process->state() != QProcess::NotRunning) {
        job->processes->begin(pid_t(job->process->processId()));
        stopAtExit();
    }
}

void ShellScriptRunner::drain(const std::shared_ptr<Job> &job, bool errors) {
    QProcess &p = *job->process;
    CappedFile &file = errors ? job->log : job->out;
    const QByteArray bytes = errors ? p.readAllStandardError() : p.readAllStandardOutput();
    if (bytes.isEmpty() || !file.isOpen() || !job->stoppedFor.isEmpty()) return;
    const QString &name = errors ? kLog : kOut;
    switch (file.append(bytes)) {
        case CappedFile::Outcome::written:
            return;
        case CappedFile::Outcome::full:
            stopAtOnce(
                job, QStringLiteral("it printed more than %1 to %2 and was stopped").arg(sizeText(file.limit()), name));
            return;
        case CappedFile::Outcome::failed:
            stopAtOnce(job, QStringLiteral("%1 could not be written (%2), so it was stopped").arg(name, file.error()));
            return;
    }
}

void ShellScriptRunner::watch(const std::shared_ptr<Job> &job) {
    if (sizeOf(job->runFile) > SafeFiles::maxFileBytes)
        stopAtOnce(job,
                   QStringLiteral("its brief grew past %1 and it was stopped").arg(sizeText(SafeFiles::maxFileBytes)));
}

void ShellScriptRunner::stopAtOnce(const std::shared_ptr<Job> &job, const QString &why) {
    if (job->finished || !job->stoppedFor.isEmpty()) return;
    job->stoppedFor = why;
    job->killing = true;
    scheduler_.cancel(job->watcher);
    job->watcher = 0;
    // Nothing more is read: what is still written to the pipes goes nowhere.
    if (job->scriptRuns()) {
        job->process->closeReadChannel(QProcess::StandardOutput);
        job->process->closeReadChannel(QProcess::StandardError);
    }
    job->processes->kill();
}

void ShellScriptRunner::stopGroup(const std::shared_ptr<Job> &job) {
    if (job->stopping || job->killing) return;
    job->stopping = true;
    job->processes->stop();  // the keeper kills what is left after the grace
}

// The keeper ends once the script has ended and nothing of the run runs (what
// the script left running was stopped the same way first): the run is judged.
void ShellScriptRunner::ended(const std::shared_ptr<Job> &job) {
    scheduler_.cancel(job->watchdog);
    scheduler_.cancel(job->watcher);
    job->watchdog = job->watcher = 0;
    judge(job);
}

void ShellScriptRunner::judge(const std::shared_ptr<Job> &job) {
    if (job->finished) return;
    job->finished = true;
    job->processes->finish();
    job->out.close();
    job->log.close();

    const RunProcesses &processes = *job->processes;
    const RunVerdict::Outcome verdict =
        RunVerdict::judge({job->scriptName, job->runFile, QDir(brain_.dir()).filePath(kOut), job->stoppedFor,
                           job->killed, job->keeperSignal, job->exitCode, processes.ending(), processes.left(),
                           processes.briefAtEnd(), processes.writersAtEnd()});
    BriefStatus status = job->status;
    QString failure = verdict.failure;
    QString notInPlace;
    if (verdict.brief && !place(*job, *verdict.brief, verdict.printed, notInPlace))
        failure = QStringLiteral("its brief could not be saved as %1 (%2)")
                      .arg(QFileInfo(job->target).fileName(), notInPlace);
    const bool ok = failure.isEmpty();
    // What was said at the start (a calendar not read in time) stays, after the failure's reason.
    if (!ok) status.detail = status.detail.isEmpty() ? failure : failure + QStringLiteral("; ") + status.detail;
    status.finished = clock_.now();
    status.state = ok ? kOk : kFailed;
    if (job->evening && hooks_.writePrompt) hooks_.writePrompt(false);
    saveStatus(status);
    // Only now: until the status is saved, the run's file says that the brief was put in place.
    UnfinishedBrief::clear(job->runFile);
    Done done = std::move(job->done);
    forget(job);
    if (done) done(ok);
}

// The brief is put in place while the run's file holds it (what the script
// printed is written there first), so that a start after a crash before the
// status was saved knows it was (UnfinishedBrief::placedBefore).
bool ShellScriptRunner::place(const Job &job, const QByteArray &brief, bool printed, QString &why) const {
    if (printed && !SafeFiles::replaceFile(job.runFile, brief, why)) return false;
    return UnfinishedBrief::putInPlace(brief, job.target, why);
}

void ShellScriptRunner::forget(const std::shared_ptr<Job> &job) {
    jobs_.removeOne(job);
    // The process object may be the sender of the signal being handled.
    if (job->process) job->process.release()->deleteLater();
}
