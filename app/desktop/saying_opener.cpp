#include "app/desktop/saying_opener.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

bool SayingOpener::open(const QUrl &url) {
    if (desktop_.open(url)) return true;
    showNothingOpened(url, QApplication::activeWindow());
    return false;
}

QMessageBox *showNothingOpened(const QUrl &url, QWidget *window) {
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const QString name = url.isLocalFile() ? QFileInfo(where).fileName() : where;
    auto *box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Wrenfield"));
    box->setText(QStringLiteral("Nothing opened \u201c%1\u201d").arg(name));
    box->setInformativeText(QStringLiteral("No application on this desktop is set to open it, and no text editor "
                                           "either. Open it by hand; it is here:\n%1")
                                .arg(where));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}
