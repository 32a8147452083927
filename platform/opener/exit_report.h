#pragma once
// How a program started out of sight ended: one run inside a terminal is the
// terminal's child, not ours, and the terminal's own end says nothing of it
// (many return at once, having asked a terminal already running to open a
// window). The program is wrapped in a shell that, once it ends, writes its
// exit status into a named pipe in a private folder of ours, heard on the
// event loop of the thread that made the report; the folder goes with the
// report. A wrapper that ends after the report is gone writes nothing.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QSocketNotifier;

class ExitReport {
public:
    using Ended = std::function<void(bool well)>;

    // None, and `error` says why, when the folder or its pipe can't be made.
    // `ended` hears once whether the wrapped program ended well (exit status
    // 0); it may delete the report.
    static std::unique_ptr<ExitReport> make(Ended ended, QString *error = nullptr);
    ~ExitReport();
    ExitReport(const ExitReport &) = delete;
    ExitReport &operator=(const ExitReport &) = delete;

    // The command line that runs `argv` and then reports how it ended here.
    QList<QByteArray> wrap(const QList<QByteArray> &argv) const;

private:
    ExitReport(std::unique_ptr<QTemporaryDir> dir, QByteArray pipe, int fd, Ended ended);
    void read();

    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray pipe_;
    int fd_;
    Ended ended_;
    QByteArray got_;
    QSocketNotifier *said_;  // deleted later: the report may be deleted by what it tells
};
