/*
 * Plays named desktop event sounds through libcanberra. start() maps the name to an event, gets
 * the shared context from context(), which opens it at the first sound, and plays under a number
 * kept for that name in ids_. That number is how a later start() or stop() finds the same sound
 * again.
 */
#include "platform/sounds/canberra_sounds.h"

#include "platform/sounds/sound_names.h"

#include <QFileInfo>

#include <canberra.h>

namespace {

// A sound server socket or an ALSA device: without either there is nothing to
// play on, and asking would only fill stderr with the sound library's errors.
bool soundOutputExists() {
    if (QFileInfo::exists(QStringLiteral("/dev/snd"))) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return true;
    return !runtime.isEmpty() && (QFileInfo::exists(runtime + QStringLiteral("/pulse/native")) ||
                                  QFileInfo::exists(runtime + QStringLiteral("/pipewire-0")));
}
}  // namespace

CanberraSounds::CanberraSounds() = default;

CanberraSounds::~CanberraSounds() {
    if (ctx_) ca_context_destroy(ctx_);
}

ca_context *CanberraSounds::context() {
    // A failure is remembered too, so after one failed try no other is made for the life of this
    // object.
    if (ctx_ || failed_) return ctx_;
    if (!soundOutputExists()) {
        failed_ = true;
        return nullptr;
    }
    ca_context *c = nullptr;
    if (ca_context_create(&c) != CA_SUCCESS) {
        failed_ = true;
        return nullptr;
    }
    ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Wrenfield", CA_PROP_APPLICATION_ID, "wrenfield",
                    CA_PROP_CANBERRA_XDG_THEME_NAME, "freedesktop", nullptr);
    if (ca_context_open(c) != CA_SUCCESS) {
        // No sound device or daemon: stay quiet for the rest of the run.
        ca_context_destroy(c);
        failed_ = true;
        return nullptr;
    }
    ctx_ = c;
    return ctx_;
}

void CanberraSounds::play(const QString &name, bool restart) { start(name, restart); }

bool CanberraSounds::start(const QString &name, bool restart) {
    const auto event = freedesktopEventFor(name);
    if (!event) return false;
    ca_context *c = context();
    if (!c) return false;
    auto it = ids_.find(name);
    // Numbers follow the order of first use: the first name gets 1, the second 2. Entries must not
    // be removed, or size + 1 could repeat a number in use.
    if (it == ids_.end()) it = ids_.insert(name, unsigned(ids_.size() + 1));
    if (!restart) {
        int playing = 0;
        if (ca_context_playing(c, *it, &playing) == CA_SUCCESS && playing) return false;
    }
    // Ends an earlier run under this number; without it the new sound would play over the old one.
    ca_context_cancel(c, *it);
    const QByteArray id = event->toUtf8();
    return ca_context_play(c, *it, CA_PROP_EVENT_ID, id.constData(), CA_PROP_CANBERRA_CACHE_CONTROL,
                                     "volatile", nullptr) == CA_SUCCESS;
}

void CanberraSounds::stop(const QString &name) {
    const auto it = ids_.constFind(name);
    // Tests ctx_ rather than calling context(), so stopping never opens the sound system.
    if (ctx_ && it != ids_.constEnd()) ca_context_cancel(ctx_, *it);
}
