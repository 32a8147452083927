// The settings file a launch opens: a setting put beside "values" instead of
// under it is not read, is said once on stderr, and stays in the file.

#include "app/desktop/launch.h"
#include "platform/stores/json_file_defaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SettingsFile, AKeyBesideValuesIsSaidOnceAndKept) {
    QTemporaryDir dir;
    LaunchArgs args;
    args.sandbox = dir.path();
    const QString path = launchDefaultsPath(args);
    EXPECT_EQ(path, dir.filePath("com.kestiv.wrenfield.sandbox.json"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"wrenfieldDefaults": 1, "workMode": {"string": "classic"}, "note": "mine",
                    "values": {"focusGuard": {"bool": true}}})");
    }
    testing::internal::CaptureStderr();
    std::unique_ptr<DefaultsStore> store = openLaunchDefaults(args);
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(store);
    EXPECT_EQ(said.count('\n'), 1) << qPrintable(said);
    EXPECT_TRUE(said.startsWith("wrenfield: ")) << qPrintable(said);
    EXPECT_TRUE(said.contains("\"workMode\"") && said.contains("\"note\"") && said.contains("under \"values\""))
        << qPrintable(said);
    EXPECT_FALSE(store->string("workMode").found()) << "not a setting";
    EXPECT_TRUE(store->boolean("focusGuard").valueOr(false));

    // A write keeps them, so the user can still move them under "values".
    store->setInt("work", 10);
    dynamic_cast<JsonFileDefaults &>(*store).flush();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(root.value("workMode").toObject().value("string").toString(), "classic");
    EXPECT_EQ(root.value("note").toString(), "mine");
    EXPECT_EQ(root.value("values").toObject().value("work").toObject().value("int").toInt(), 10);

    // Moved under "values", it is read, and nothing is said.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"wrenfieldDefaults": 1, "values": {"workMode": {"string": "classic"}}})");
    f.close();
    testing::internal::CaptureStderr();
    store = openLaunchDefaults(args);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(store->string("workMode").valueOr(""), "classic");
}
