// The settings file a launch opens: a setting put beside "values" instead of
// under it is not read, is said once on stderr, and stays in the file.

#include "app/desktop/launch.h"
#include "platform/stores/json_file_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A settings file larger than is read: the program starts on settings in
// memory, and the reason, for the first-run window, names the file, that it
// is left as it is and that nothing is saved to it.
TEST(SettingsFile, AFileTooLargeToBeReadIsSaidForTheUser) {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    char name[] = "wrenfield";
    char *argv[] = {name, nullptr};
    setLaunchArguments(1, argv);
    const QString path = launchDefaultsPath(launchArgs());
    ASSERT_TRUE(path.startsWith(dir.filePath("config/Wrenfield/")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(JsonFileDefaults::maxFileBytes + 1));
    }
    testing::internal::CaptureStderr();
    prefs().setInt("work", 10);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(prefs().integer("work").opt(), 10) << "the program runs on";
    EXPECT_EQ(prefsTrouble(), path + " is larger than 64 MiB, more than is read: it is left as it is, and settings are "
                                     "neither read from it nor saved to it");
    EXPECT_EQ(QFileInfo(path).size(), JsonFileDefaults::maxFileBytes + 1);
}
