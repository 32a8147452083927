#pragma once

#include "platform/core/sounds.h"

#include <QHash>
#include <QString>

struct ca_context;

// Plays the program's named sounds through libcanberra and the freedesktop
// sound theme. Each name owns one playback slot, so a sound never overlaps
// itself: played again while it runs, it is left alone, or with restart
// stopped and started from its beginning (the wheel's ticks). Unknown names,
// a missing theme file or no sound device play nothing and report nothing.
class CanberraSounds final : public Sounds {
public:
    CanberraSounds();
    ~CanberraSounds() override;
    CanberraSounds(const CanberraSounds &) = delete;
    CanberraSounds &operator=(const CanberraSounds &) = delete;

    void play(const QString &name, bool restart) override;
    // Starts the named sound; false when nothing plays (unknown name, no
    // device, or already playing without restart).
    bool start(const QString &name, bool restart);
    void stop(const QString &name);

private:
    ca_context *context();
    ca_context *ctx_ = nullptr;
    bool failed_ = false;
    QHash<QString, unsigned> ids_;
};
