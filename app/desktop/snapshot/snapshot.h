#pragma once
// The snapshot mode: "--snapshot SCENE OUT.png [WxH]" stages the day model for one scene,
// renders it offscreen at a fixed "now" and writes a PNG.

#include "ports/relay_client.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AppActions;
class Brain;
class QWidget;
class DefaultsStore;

namespace Snapshot {
inline constexpr QSize defaultSize{1728, 1117};
inline constexpr QSize settingsSize{880, 760};

struct Request {
    QString scene;
    QString outPath;
    QSize size = defaultSize;
};

// The size argument as sizeFrom() reads it (size_arg.h); none, or no size, gives the default.
QSize parseSize(const std::optional<QString> &arg);
// Whether the scene is one this layer draws: a known scene (knownScene) but the settings tabs.
bool built(const QString &scene);

// The scenes other layers draw, handed in by the program.
struct OtherScenes {
    std::function<QImage()> warning;  // the agents' warning card
    // Tonight's ideas as the relay client gives them with no phone mission live.
    std::function<QList<RadarMission>(const QDateTime &now)> ideas;
    // The first-run window's content over the staged day model (its settings model
    // reading the same in-memory defaults).
    std::function<std::unique_ptr<QWidget>(Brain &b, AppActions &app)> welcome;
    // The settings scenes: whether a "settings…" name is drawn, and its view on the staged day model.
    std::function<bool(const QString &scene)> settingsBuilt;
    std::function<std::unique_ptr<QWidget>(const QString &scene, Brain &b, AppActions &app)> settings;
};
// The first-run scene's size, whatever the size argument.
inline constexpr QSize welcomeSize{440, 400};

// built(), or a settings scene that `others` draws.
bool built(const QString &scene, const OtherScenes &others);

// Stages `b` for the scene (sample history, to-dos and brief where empty, then the
// scene's state) and renders it. A null image with `error` set when it cannot.
QImage render(const Request &request, Brain &b, AppActions &app, QString *error, const OtherScenes &others = {});

// The whole mode, in a running QApplication: opens the day model on `appDir` with
// `defaults` (an in-memory copy, so nothing is written back), renders and writes the PNG.
// Returns the exit status: 0 when the image was written; otherwise the reason is on stderr.
int run(const Request &request, const QString &appDir, DefaultsStore &defaults, double unit,
        const OtherScenes &others = {});
}  // namespace Snapshot
