#include "platform/calstore/atomic_write.h"

#include <QSaveFile>

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error) {
    QSaveFile f(path);
    auto fail = [&] {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly)) return fail();
    // QSaveFile buffers: a write that the disk refuses only shows when the buffer
    // is flushed, and commit() would still rename the short file into place.
    if (f.write(bytes) != bytes.size() || !f.flush() || f.error() != QFileDevice::NoError) return fail();
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}
