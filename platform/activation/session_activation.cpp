#include "platform/activation/session_activation.h"

#include "platform/activation/x11_activation_source.h"

#include <cstdio>

namespace {

class NoActivationSource final : public ActivationSource {
public:
    explicit NoActivationSource(QString reason) : reason_(std::move(reason)) {}
    bool available() const override { return false; }
    void start(std::function<void(const Activation &)>) override {
        // Later starts stay silent. The callback is dropped, as there will be nothing to report.
        if (said_) return;
        said_ = true;
        std::fprintf(stderr, "wrenfield: the focus guard needs an X11 session: %s; other applications are not hidden\n",
                     qPrintable(reason_));
    }
    void hide(const Activation &) override {}

private:
    QString reason_;
    bool said_ = false;
};

}  // namespace

std::unique_ptr<ActivationSource> unavailableActivationSource(const QString &reason) {
    return std::make_unique<NoActivationSource>(reason);
}

std::unique_ptr<ActivationSource> sessionActivationSource() {
    // Tested before DISPLAY, because a Wayland session often sets that too, for XWayland, where X
    // shows only the X11 applications.
    if (qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return unavailableActivationSource(QStringLiteral("this is a Wayland session"));
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) return unavailableActivationSource(QStringLiteral("there is no X display"));
    QString error;
    if (auto x = X11ActivationSource::open(display, &error)) return x;
    return unavailableActivationSource(error);
}
