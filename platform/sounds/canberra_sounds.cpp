#include "platform/sounds/canberra_sounds.h"

#include "platform/core/library_symbol.h"
#include "platform/sounds/sound_names.h"

#include <QFileInfo>

#include <canberra.h>

namespace {
// libcanberra is opened at the first sound rather than linked: until a sound is
// wanted, neither it nor the codecs it brings are loaded.
struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_open) open = nullptr;
    decltype(&ca_context_playing) playing = nullptr;
    decltype(&ca_context_cancel) cancel = nullptr;
    decltype(&ca_context_play) play = nullptr;

    // The library's entry points, or null where it can't be opened.
    static const Canberra *library() {
        static const Canberra *const loaded = [] {
            static QLibrary lib(QStringLiteral("canberra"), 0);
            static Canberra c;
            const bool all =
                resolveSymbol(lib, c.create, "ca_context_create") &&
                resolveSymbol(lib, c.destroy, "ca_context_destroy") &&
                resolveSymbol(lib, c.changeProps, "ca_context_change_props") &&
                resolveSymbol(lib, c.open, "ca_context_open") && resolveSymbol(lib, c.playing, "ca_context_playing") &&
                resolveSymbol(lib, c.cancel, "ca_context_cancel") && resolveSymbol(lib, c.play, "ca_context_play");
            if (!all) qWarning("Could not open libcanberra (%s): no sounds play.", qPrintable(lib.errorString()));
            return all ? &c : nullptr;
        }();
        return loaded;
    }
};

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
    if (ctx_) Canberra::library()->destroy(ctx_);
}

ca_context *CanberraSounds::context() {
    if (ctx_ || failed_) return ctx_;
    const Canberra *ca = soundOutputExists() ? Canberra::library() : nullptr;
    if (!ca) {
        failed_ = true;
        return nullptr;
    }
    ca_context *c = nullptr;
    if (ca->create(&c) != CA_SUCCESS) {
        failed_ = true;
        return nullptr;
    }
    ca->changeProps(c, CA_PROP_APPLICATION_NAME, "Wrenfield", CA_PROP_APPLICATION_ID, "wrenfield",
                    CA_PROP_CANBERRA_XDG_THEME_NAME, "freedesktop", nullptr);
    if (ca->open(c) != CA_SUCCESS) {
        // No sound device or daemon: stay quiet for the rest of the run.
        ca->destroy(c);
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
    if (it == ids_.end()) it = ids_.insert(name, unsigned(ids_.size() + 1));
    if (!restart) {
        int playing = 0;
        if (Canberra::library()->playing(c, *it, &playing) == CA_SUCCESS && playing) return false;
    }
    Canberra::library()->cancel(c, *it);
    const QByteArray id = event->toUtf8();
    return Canberra::library()->play(c, *it, CA_PROP_EVENT_ID, id.constData(), CA_PROP_CANBERRA_CACHE_CONTROL,
                                     "volatile", nullptr) == CA_SUCCESS;
}

void CanberraSounds::stop(const QString &name) {
    const auto it = ids_.constFind(name);
    if (ctx_ && it != ids_.constEnd()) Canberra::library()->cancel(ctx_, *it);
}
