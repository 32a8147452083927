#pragma once

// Golden files: a test compares its output with golden/<name>; run with
// WF_UPDATE_GOLDEN=1 to write the output there instead (and review the diff).

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

inline void expectGolden(const QString &name, const QByteArray &actual) {
    const QString path = QDir(QStringLiteral(WF_BRIEF_GOLDEN)).filePath(name);
    if (qEnvironmentVariableIsSet("WF_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual);
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no golden file " << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(in.readAll()).toStdString(), QString::fromUtf8(actual).toStdString());
}
