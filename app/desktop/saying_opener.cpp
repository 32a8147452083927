/*
 * Passes an open request on to the wrapped Opener and, when the answer is not a plain yes, puts up
 * a warning that names the target. The answer arrives in a callback, which shows the message first
 * and then hands the same answer to the caller's `done`. The message does not block, so `done`
 * runs while it is still on screen.
 */
#include "app/desktop/saying_opener.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

void SayingOpener::open(const QUrl &url, Outcome done) {
    // The desktop answers later: the window clicked in may be closed, or gone, by then.
    const QPointer<QWidget> window = QApplication::activeWindow();
    // The callback holds copies and not `this`, so a late answer does not need this object to
    // exist still. `done` may be empty, hence the test before it is called.
    desktop_.open(url, [url, window, done = std::move(done)](Opened opened) {
        showOpenMessage(opened, url, window && window->isVisible() ? window.data() : nullptr);
        if (done) done(opened);
    });
}

QMessageBox *showOpenMessage(Opener::Opened opened, const QUrl &url, QWidget *window) {
    if (opened == Opener::Opened::yes) return nullptr;
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    // A local /tmp/notes.txt is called notes.txt in the heading, with the full path below; any
    // other URL is shown whole in both places.
    const QString name = url.isLocalFile() ? QFileInfo(where).fileName() : where;
    auto *box = new QMessageBox(window);
    // Closing the box deletes it, so a caller must not keep the returned pointer past that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Wrenfield"));
    if (opened == Opener::Opened::no) {
        box->setText(QStringLiteral("Nothing opened \u201c%1\u201d").arg(name));
        box->setInformativeText(QStringLiteral("No application on this desktop is set to open it, and no text editor "
                                               "either, or the one set failed to start. Open it by hand; it is "
                                               "here:\n%1")
                                    .arg(where));
    } else {
        box->setText(QStringLiteral("No answer yet about opening \u201c%1\u201d").arg(name));
        box->setInformativeText(QStringLiteral("The desktop did not answer in time, so it is not known whether an "
                                               "application opens it; one may still come up. If none does, open it "
                                               "by hand; it is here:\n%1")
                                    .arg(where));
    }
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}
