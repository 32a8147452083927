#include "brief/script_runner.h"

#include "brief/background_writes.h"
#include "brief/capped_file.h"
#include "brief/extract.h"
#include "brief/run_keeper.h"
#include "brief/run_processes.h"
#include "brief/script_check.h"
#include "brief/text_files.h"
#include "brief/unfinished_brief.h"
#include "model/file_limits.h"
#include "platform/defaults/bounded_read.h"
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

// What the script wrote, as the status quotes it: its control characters
// (line breaks included) as blanks, the ends trimmed.
QString quoted(const QByteArray &bytes) {
    QString text = QString::fromUtf8(bytes);
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return QLatin1Char('"') + text.trimmed() + QLatin1Char('"');
}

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
}  // namespace

struct ShellScriptRunner::Job {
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
    // A run of a program that crashed (or was killed) may have left processes running.
    if (const int n = RunProcesses::stopLeftovers(QDir(brain_.dir()).filePath(recordName())))
        std::fprintf(stderr, "wrenfield: stopped %d process%s that an earlier brief run left running\n", n,
                     n == 1 ? "" : "es");
    // What it wrote of its brief never became a brief: the gates try again.
    if (UnfinishedBrief::removeLeftovers(brain_.dir()))
        std::fprintf(stderr, "wrenfield: removed the unfinished brief of an earlier brief run\n");
    // And its status still says "running": the user's AI reads that it failed.
    if (const auto bytes = SafeFiles::readAll(brain_.briefStatusURL(), FileLimits::briefStatusBytes))
        if (std::optional<BriefStatus> left = decodeBriefStatus(*bytes); left && left->state == kRunning) {
            left->state = kFailed;
            left->detail = BriefStatus::quitDetail();
            left->finished = clock_.now();
            saveStatus(*left);
        }
}

ShellScriptRunner::~ShellScriptRunner() {
    // The program quits during a job: nothing of the job runs any more,
    // neither the script nor what it started (there is no time left for a
    // grace), what it wrote of its brief is removed, and the job has failed.
    // The keeper is waited for, so its process object ends with it.
    if (atExit == this) atExit = nullptr;
    for (const auto &job : jobs_) {
        scheduler_.cancel(job->watchdog);
        scheduler_.cancel(job->watcher);
        if (job->process) job->process->disconnect();
        quitJob(*job);
        if (job->scriptRuns() && !job->process->waitForFinished(kQuitWaitMs)) {
            job->process->kill();
            job->process->waitForFinished(kQuitWaitMs);
        }
    }
}

// The keeper kills everything of the run and ends; what it last held is
// killed here too when it does not end in time. Plain calls and files: this
// also runs at exit, when the event loop runs no more.
void ShellScriptRunner::quitJob(Job &job) {
    if (!job.finished) {
        job.finished = true;
        job.processes->kill();
        if (!job.processes->waitForKeeper(kQuitWaitMs)) job.processes->killHeld();
        job.processes->finish();
        BackgroundWrites::waitAll(kQuitWaitMs);  // the record is gone before the program
        BriefStatus status = job.status;
        status.state = kFailed;
        status.finished = clock_.now();
        status.detail = BriefStatus::quitDetail();
        writeStatus(status);  // the file alone: the views that show the status go first
    }
    UnfinishedBrief::remove(job.runFile);  // what the run wrote of its brief never becomes a brief
}

void ShellScriptRunner::quitAtExit() {
    if (!atExit) return;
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
    if (const auto why = ScriptCheck::refusal(script)) {
        refuse(evening, *why, std::move(done));
        return;
    }
    auto job = std::make_shared<Job>();
    job->scriptName = QFileInfo(script).fileName();
    job->evening = evening;
    job->target = evening ? brain_.eveningURL() : brain_.briefingURL();
    job->runFile = UnfinishedBrief::pathFor(job->target);
    job->started = clock_.now();
    job->done = std::move(done);
    const QString kind = evening ? QStringLiteral("evening") : QStringLiteral("morning");

    if (hooks_.writeContext) hooks_.writeContext();
    if (hooks_.writePrompt) hooks_.writePrompt(evening);
    BriefStatus status;
    status.state = kRunning;
    status.kind = kind;
    status.started = job->started;
    status.brief = job->target;
    if (hooks_.startDetail) status.detail = hooks_.startDetail();
    job->status = status;
    saveStatus(status);
    UnfinishedBrief::remove(job->runFile);  // whatever is there after the run, the script wrote

    const QDir dir(brain_.dir());
    job->processes = std::make_unique<RunProcesses>(dir.filePath(recordName()));
    if (!job->processes->open()) {
        refuse(
            evening,
            QStringLiteral("couldn't start %1: %2").arg(job->scriptName, QString::fromLocal8Bit(std::strerror(errno))),
            std::move(job->done));
        return;
    }
    job->process = std::make_unique<QProcess>();
    QProcess &p = *job->process;
    const int control = job->processes->keeperEnd();
    const QStringList arguments{QString::fromLatin1(RunKeeper::flag), QString::number(control),
                                QString::number(qRound(times_.grace * 1000)),
                                QString::number(qRound(times_.poll * 1000)), script};
    const QProcessEnvironment environment = scriptEnvironment(environment_, home_, brain_.dir(), job->runFile, kind);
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

    std::weak_ptr<Job> weak = job;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [this, weak] {
        if (auto j = weak.lock()) drain(j, false);
    });
    QObject::connect(&p, &QProcess::readyReadStandardError, [this, weak] {
        if (auto j = weak.lock()) drain(j, true);
    });
    QObject::connect(&p, &QProcess::finished, [this, weak](int exitCode, QProcess::ExitStatus how) {
        if (auto j = weak.lock()) {
            drain(j, false);
            drain(j, true);
            j->processes->hearAll();  // how the script ended, and what was left
            j->exitCode = exitCode;
            // A keeper that was killed could stop nothing: what it held is
            // killed here, and so is the script's group. The run did not end
            // by itself. (A crashed process's exit code is the signal.)
            if (how == QProcess::CrashExit) {
                j->keeperSignal = exitCode;
                j->processes->killHeld();
            }
            ended(j);
        }
    });
    QObject::connect(&p, &QProcess::errorOccurred, [this, weak](QProcess::ProcessError error) {
        auto j = weak.lock();
        if (!j || error != QProcess::FailedToStart || j->finished) return;
        BriefStatus failed = j->status;
        failed.state = kFailed;
        failed.finished = clock_.now();
        failed.detail =
            QStringLiteral("couldn't start ") + j->scriptName + QStringLiteral(": ") + j->process->errorString();
        saveStatus(failed);
        j->finished = true;
        j->processes->finish();
        UnfinishedBrief::remove(j->runFile);
        Done d = std::move(j->done);
        forget(j);
        if (d) d(false);
    });
    QObject::connect(&p, &QProcess::started, [this, weak] {
        auto j = weak.lock();
        if (!j) return;
        j->watchdog = scheduler_.after(times_.watchdog, [this, weak] {
            auto j = weak.lock();
            if (!j || !j->scriptRuns()) return;
            j->killed = true;
            stopGroup(j);
        });
        j->watcher = scheduler_.every(times_.watch, [this, weak] {
            if (auto j = weak.lock()) watch(j);
        });
    });
    jobs_.append(job);
    p.start();
    // The run is known from the fork on, not from the started signal the
    // event loop delivers later: a quit, a lost display or a stop in between
    // finds the keeper.
    if (job->process && p.state() != QProcess::NotRunning) {
        job->processes->begin(pid_t(p.processId()));
        static const bool registered = std::atexit(&ShellScriptRunner::quitAtExit) == 0;
        (void)registered;
        atExit = this;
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
    if (sizeOf(job->runFile) > SafeFiles::maxFileBytes) {
        stopAtOnce(job,
                   QStringLiteral("its brief grew past %1 and it was stopped").arg(sizeText(SafeFiles::maxFileBytes)));
        return;
    }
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

    // Only a run that ended by itself gives a brief: not one stopped (by the
    // watchdog or at a limit), not one whose keeper was killed, not one whose
    // script a signal ended, not one that left something that could not be
    // stopped.
    const std::optional<RunProcesses::Ending> &ending = job->processes->ending();
    const std::vector<RunProcesses::Left> &left = job->processes->left();
    const bool byItself = job->stoppedFor.isEmpty() && !job->killed && job->keeperSignal == 0 && left.empty() &&
                          ending && !ending->signalled;

    // The brief the script wrote to the run's file (a regular file, read
    // from the descriptor it was checked on; never through a link), else the
    // one it printed.
    const QString run = job->runFile;
    struct stat st;
    const bool wrote = ::lstat(QFile::encodeName(run).constData(), &st) == 0;
    std::optional<QByteArray> brief;
    QString notTaken;
    bool tooLarge = false;
    if (wrote) {
        BoundedRead::Result read = BoundedRead::whole(run, FileLimits::briefBytes, BoundedRead::Links::refuse);
        if (read.ok())
            brief = std::move(read.bytes);
        else if (read.status == BoundedRead::Result::Status::tooLarge)
            tooLarge = true;  // the reader would never show it
        else
            notTaken = read.reason;
    } else if (job->stoppedFor.isEmpty()) {
        if (auto output = BriefText::readUtf8(QDir(brain_.dir()).filePath(kOut), maxOutputBytes))
            if (auto extracted = Brief::extract(std::move(*output))) {
                brief = extracted->toUtf8();
                tooLarge = brief->size() > FileLimits::briefBytes;
            }
    }
    const bool sizeOK = brief && brief->size() > 40 && !tooLarge;
    bool ok = byItself && sizeOK;
    QString notInPlace;
    if (ok && !UnfinishedBrief::putInPlace(*brief, job->target, notInPlace)) ok = false;
    UnfinishedBrief::remove(run);

    BriefStatus status = job->status;
    status.finished = clock_.now();
    status.state = ok ? QStringLiteral("ok") : kFailed;
    if (!ok) {
        const QString why = failure(*job, wrote, brief, notTaken, tooLarge, notInPlace);
        status.detail = status.detail.isEmpty() ? why : why + QStringLiteral("; ") + status.detail;
    }
    if (job->evening && hooks_.writePrompt) hooks_.writePrompt(false);
    saveStatus(status);
    Done done = std::move(job->done);
    forget(job);
    if (done) done(ok);
}

// Why a judged run failed: how it ended when it did not end by itself, else
// what it gave.
QString ShellScriptRunner::failure(const Job &job, bool wrote, const std::optional<QByteArray> &brief,
                                   const QString &notTaken, bool tooLarge, const QString &notInPlace) const {
    const std::optional<RunProcesses::Ending> &ending = job.processes->ending();
    QStringList left;
    for (const RunProcesses::Left &l : job.processes->left())
        left << QStringLiteral("PID %1 (%2)").arg(l.pid).arg(l.name);
    const QString notStopped =
        left.isEmpty() ? QString() : QStringLiteral("could not stop ") + left.join(QStringLiteral(", "));
    // A run that was stopped says so first, then what of it could not be stopped.
    QString stopped = job.stoppedFor;
    if (stopped.isEmpty() && job.killed) stopped = QStringLiteral("it ran for more than 10 minutes and was stopped");
    if (!stopped.isEmpty()) return notStopped.isEmpty() ? stopped : stopped + QStringLiteral("; ") + notStopped;
    if (job.keeperSignal != 0)
        return QStringLiteral("%1 was stopped: the process that ran it was ended by signal %2")
            .arg(job.scriptName)
            .arg(job.keeperSignal);
    if (!notStopped.isEmpty()) return notStopped;
    if (ending && ending->signalled)
        return QStringLiteral("%1 was ended by signal %2").arg(job.scriptName).arg(ending->code);
    if (!notTaken.isEmpty())
        return QStringLiteral("what %1 wrote to WRENFIELD_OUT is not taken as the brief (%2)")
            .arg(job.scriptName, notTaken);
    if (tooLarge)
        return QStringLiteral("its brief is larger than %1, more than can be shown")
            .arg(sizeText(FileLimits::briefBytes));
    if (!notInPlace.isEmpty())
        return QStringLiteral("its brief could not be saved as %1 (%2)")
            .arg(QFileInfo(job.target).fileName(), notInPlace);
    // A keeper that said nothing of the script's end (it could not start it) has only its exit code.
    const int code = ending ? ending->code : job.exitCode;
    if (code != 0) return job.scriptName + QStringLiteral(" exited with code ") + QString::number(code);
    if (wrote)
        return QStringLiteral("%1 wrote only %2 bytes to WRENFIELD_OUT, not a brief of more than 40 characters: %3")
            .arg(job.scriptName)
            .arg(brief ? brief->size() : 0)
            .arg(quoted(brief.value_or(QByteArray())));
    return job.scriptName + QStringLiteral(
                                " didn't print a brief of more than 40 characters "
                                "(what it printed is in brief.out)");
}

void ShellScriptRunner::forget(const std::shared_ptr<Job> &job) {
    jobs_.removeOne(job);
    // The process object may be the sender of the signal being handled.
    if (job->process) job->process.release()->deleteLater();
}
