#include "brief/script_runner.h"

#include "brief/extract.h"
#include "brief/process_group.h"
#include "brief/text_files.h"
#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace {
const QString kOut = QStringLiteral("brief.out");
const QString kLog = QStringLiteral("brief.log");

// The brief file as it was before a job: put back when the job fails.
struct KeptFile {
    bool existed = false;
    std::optional<QByteArray> bytes;  // absent: it existed but could not be read

    static KeptFile of(const QString &path) {
        KeptFile k;
        k.existed = QFileInfo::exists(path);
        if (k.existed) k.bytes = SafeFiles::readAll(path);
        return k;
    }
    void restore(const QString &path) const {
        if (!existed) {
            if (QFileInfo(path).isFile()) QFile::remove(path);
            return;
        }
        if (bytes && SafeFiles::readAll(path) != bytes) SafeFiles::writeAtomic(path, *bytes);
    }
};

bool createEmpty(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}
}  // namespace

struct ShellScriptRunner::Job {
    QString scriptName;
    bool evening = false;
    QString target;
    QDateTime started;
    BriefStatus status;  // as saved at the start
    KeptFile kept;
    Done done;
    std::unique_ptr<QProcess> process;
    pid_t group = 0;
    bool killed = false;    // the watchdog stopped it
    bool stopping = false;  // the group was asked to stop (once)
    bool finished = false;  // done was called
    int exitCode = 0;
    Scheduler::JobId watchdog = 0, kill = 0, poll = 0;
};

ShellScriptRunner::ShellScriptRunner(Brain &brain, const Clock &clock, Scheduler &scheduler, Hooks hooks,
                                     RunnerTimes times, QProcessEnvironment environment, QString home)
    : brain_(brain),
      clock_(clock),
      scheduler_(scheduler),
      hooks_(std::move(hooks)),
      times_(times),
      environment_(std::move(environment)),
      home_(home.isEmpty() ? QDir::homePath() : std::move(home)) {}

ShellScriptRunner::~ShellScriptRunner() {
    // The program quits during a job: the status file keeps "running" (read as
    // failed at the next start); nothing of the job runs any more, neither the
    // script nor what it started (there is no time left for a grace).
    for (const auto &job : jobs_) {
        scheduler_.cancel(job->watchdog);
        scheduler_.cancel(job->kill);
        scheduler_.cancel(job->poll);
        if (job->process) job->process->disconnect();
        ProcessGroup::signal(job->group, SIGKILL);
    }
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
    if (auto bytes = encodeBriefStatus(status)) SafeFiles::writeAtomic(brain_.briefStatusURL(), *bytes);
}

void ShellScriptRunner::run(const QString &script, bool evening, Done done) {
    auto job = std::make_shared<Job>();
    job->scriptName = QFileInfo(script).fileName();
    job->evening = evening;
    job->target = evening ? brain_.eveningURL() : brain_.briefingURL();
    job->started = clock_.now();
    job->done = std::move(done);
    const QString kind = evening ? QStringLiteral("evening") : QStringLiteral("morning");

    if (hooks_.writeContext) hooks_.writeContext();
    if (hooks_.writePrompt) hooks_.writePrompt(evening);
    BriefStatus status;
    status.state = QStringLiteral("running");
    status.kind = kind;
    status.started = job->started;
    status.brief = job->target;
    job->status = status;
    saveStatus(status);
    job->kept = KeptFile::of(job->target);

    const QDir dir(brain_.dir());
    job->process = std::make_unique<QProcess>();
    QProcess &p = *job->process;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments({script});
    p.setWorkingDirectory(brain_.dir());
    p.setProcessEnvironment(scriptEnvironment(environment_, home_, brain_.dir(), job->target, kind));
    p.setStandardInputFile(QProcess::nullDevice());
    // A stream whose file cannot be made stays the program's own.
    const bool log = createEmpty(dir.filePath(kLog));
    const bool out = createEmpty(dir.filePath(kOut));
    if (out && log)
        p.setProcessChannelMode(QProcess::SeparateChannels);
    else if (out)
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else if (log)
        p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    else
        p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (out) p.setStandardOutputFile(dir.filePath(kOut));
    if (log) p.setStandardErrorFile(dir.filePath(kLog));
    p.setChildProcessModifier([] { ::setpgid(0, 0); });

    std::weak_ptr<Job> weak = job;
    QObject::connect(&p, &QProcess::finished, [this, weak](int exitCode, QProcess::ExitStatus) {
        if (auto j = weak.lock()) {
            j->exitCode = exitCode;
            ended(j);
        }
    });
    QObject::connect(&p, &QProcess::errorOccurred, [this, weak](QProcess::ProcessError error) {
        auto j = weak.lock();
        if (!j || error != QProcess::FailedToStart || j->finished) return;
        BriefStatus failed = j->status;
        failed.state = QStringLiteral("failed");
        failed.finished = clock_.now();
        failed.detail =
            QStringLiteral("couldn't start ") + j->scriptName + QStringLiteral(": ") + j->process->errorString();
        saveStatus(failed);
        j->finished = true;
        Done d = std::move(j->done);
        forget(j);
        if (d) d(false);
    });
    QObject::connect(&p, &QProcess::started, [this, weak] {
        auto j = weak.lock();
        if (!j) return;
        j->group = pid_t(j->process->processId());
        j->watchdog = scheduler_.after(times_.watchdog, [this, weak] {
            auto j = weak.lock();
            if (!j || j->process->state() == QProcess::NotRunning) return;
            j->killed = true;
            stopGroup(j);
        });
    });
    jobs_.append(job);
    p.start();
}

void ShellScriptRunner::stopGroup(const std::shared_ptr<Job> &job) {
    if (job->stopping) return;
    job->stopping = true;
    ProcessGroup::signal(job->group, SIGTERM);
    std::weak_ptr<Job> weak = job;
    job->kill = scheduler_.after(times_.grace, [weak] {
        if (auto j = weak.lock()) {
            j->kill = 0;
            ProcessGroup::signal(j->group, SIGKILL);
        }
    });
}

void ShellScriptRunner::ended(const std::shared_ptr<Job> &job) {
    scheduler_.cancel(job->watchdog);
    job->watchdog = 0;
    if (!ProcessGroup::hasLiveMembers(job->group)) {
        judge(job);
        return;
    }
    // What the script left running may not write after the judging.
    stopGroup(job);
    std::weak_ptr<Job> weak = job;
    job->poll = scheduler_.every(times_.poll, [this, weak] {
        auto j = weak.lock();
        if (!j || ProcessGroup::hasLiveMembers(j->group)) return;
        scheduler_.cancel(j->poll);
        j->poll = 0;
        judge(j);
    });
}

void ShellScriptRunner::judge(const std::shared_ptr<Job> &job) {
    if (job->finished) return;
    job->finished = true;
    scheduler_.cancel(job->kill);  // the group is empty: its id may be reused
    job->kill = 0;

    bool wrote = false;
    const QFileInfo written(job->target);
    if (written.exists() && written.lastModified().toUTC() >= job->started.addSecs(-1)) {
        wrote = true;
    } else if (auto output = BriefText::readUtf8(QDir(brain_.dir()).filePath(kOut), maxOutputBytes)) {
        if (auto brief = Brief::extract(std::move(*output)))
            wrote = SafeFiles::writeAtomic(job->target, brief->toUtf8());
    }
    const QFileInfo result(job->target);
    const bool sizeOK = result.isFile() && result.size() > 40;
    const bool ok = wrote && sizeOK;

    BriefStatus status = job->status;
    status.finished = clock_.now();
    status.state = ok ? QStringLiteral("ok") : QStringLiteral("failed");
    if (!ok) {
        if (job->killed)
            status.detail = QStringLiteral("it ran for more than 10 minutes and was stopped");
        else if (job->exitCode != 0)
            status.detail = job->scriptName + QStringLiteral(" exited with code ") + QString::number(job->exitCode);
        else
            status.detail = job->scriptName + QStringLiteral(" didn't print a brief (what it printed is in brief.out)");
        job->kept.restore(job->target);
    }
    if (job->evening && hooks_.writePrompt) hooks_.writePrompt(false);
    saveStatus(status);
    Done done = std::move(job->done);
    forget(job);
    if (done) done(ok);
}

void ShellScriptRunner::forget(const std::shared_ptr<Job> &job) {
    jobs_.removeOne(job);
    // The process object may be the sender of the signal being handled.
    if (job->process) job->process.release()->deleteLater();
}
