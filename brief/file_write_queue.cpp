/*
 * Queues each file under its absolute path, then reports the outcome before passing on the notes,
 * which `written` gets whatever `why` says.
 */
#include "brief/file_write_queue.h"

#include "brief/text_files.h"

#include <QFileInfo>

void FileWriteQueue::add(const QString &path, Make make, Written written) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    BackgroundWrites::make(
        absolute, std::move(make),
        [absolute, written = std::move(written)](const QString &why, const QStringList &notes) {
            BriefText::reportWrite(absolute, why);
            if (written) written(notes);
        },
        life_);
}
