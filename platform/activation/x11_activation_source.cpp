/*
 * Watches the root window's active-window property over its own XCB connection and reports when
 * another application comes to the front; it also asks the window manager to minimise an
 * application's windows. open() connects and the constructor looks up the atoms. start() selects
 * the root's property events and ties the socket to Qt's event loop, from where drain() takes the
 * events and activeWindowChanged() reports an application unless it is the one seen last. Property
 * reads wait for the server's answer, so they block the calling thread briefly.
 */
#include "platform/activation/x11_activation_source.h"

#include "platform/x11input/x11_input.h"

#include <QList>
#include <QSocketNotifier>

// XCB after Qt: its names clash with Qt's less than Xlib's, but keep the order.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// ICCCM: the state a WM_CHANGE_STATE request asks for.
constexpr quint32 iconicState = 3;

// AtomIndex names these by position, so a new name needs its enumerator at the same place. The
// window types come last, from aFirstType on, and the search in applicationOf() runs from there to
// the end.
const char *const atomNames[] = {
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_PID",
    "_NET_CLIENT_LIST",
    "_NET_SUPPORTING_WM_CHECK",
    "WM_CHANGE_STATE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    // The window types, the regular ones first.
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
};
constexpr int atomCount = int(sizeof(atomNames) / sizeof(atomNames[0]));
enum AtomIndex { aActive, aPid, aClientList, aWmCheck, aChangeState, aWindowType, aWmState, aSkipTaskbar, aFirstType };
constexpr int regularTypes = 2;  // NORMAL and DIALOG

// The value of a property (at most 16 KiB); empty when missing or on error.
QByteArray readProperty(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    // The length is in 32-bit units: 4096 of them are 16 KiB. If the property has another type
    // than asked for, the server sends no data and the result is empty.
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 4096), nullptr);
    QByteArray out;
    if (r && r->type != XCB_ATOM_NONE)
        out = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return out;
}

// Splits a 32-bit property into its values, in the machine's byte order as XCB delivers them.
// Leftover bytes are ignored: 10 bytes give two words.
QList<quint32> words(const QByteArray &value) {
    QList<quint32> out;
    for (qsizetype i = 0; i + 4 <= value.size(); i += 4) {
        quint32 v = 0;
        memcpy(&v, value.constData() + i, 4);
        out << v;
    }
    return out;
}

// The class of a WM_CLASS value as written; the instance when the class is empty.
QString classAsWritten(const QByteArray &wmClass) {
    // "navigator\0Firefox\0" splits into instance, class and an empty end, so the class is part 1.
    // value() gives an empty text when a part is missing.
    const QList<QByteArray> parts = wmClass.split('\0');
    const QByteArray cls = parts.value(1);
    return QString::fromUtf8(cls.isEmpty() ? parts.value(0) : cls);
}

}  // namespace

struct X11ActivationSource::Atoms {
    xcb_atom_t a[atomCount] = {};
    xcb_atom_t operator[](int i) const { return a[i]; }
};

std::unique_ptr<X11ActivationSource> X11ActivationSource::open(const QByteArray &displayName, QString *error) {
    xcb_connection_t *c = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    // xcb_connect() returns an object even when it fails, and that object has to be disconnected
    // as well to free it.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        if (error) *error = QStringLiteral("the X display can't be opened");
        return nullptr;
    }
    return std::unique_ptr<X11ActivationSource>(new X11ActivationSource(c));
}

X11ActivationSource::X11ActivationSource(xcb_connection_t *c) : conn_(c), atoms_(std::make_unique<Atoms>()) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The first screen's root. With no screen it is 0, and start() and hide() then do nothing.
    root_ = it.rem ? it.data->root : 0;
    xcb_intern_atom_cookie_t cookies[atomCount];
    // All requests go out before the first reply is read, so the lookups cost about one round trip
    // instead of one for each name.
    for (int i = 0; i < atomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(strlen(atomNames[i])), atomNames[i]);
    for (int i = 0; i < atomCount; ++i) {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, cookies[i], nullptr);
        // An atom that couldn't be looked up becomes NONE, so code that compares atoms has to rule
        // NONE out.
        atoms_->a[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
    }
}

X11ActivationSource::~X11ActivationSource() {
    // The notifier watches the connection's descriptor, so it goes before the disconnect closes
    // it.
    notifier_.reset();
    xcb_disconnect(conn_);
}

void X11ActivationSource::start(std::function<void(const Activation &)> onActivate) {
    onActivate_ = std::move(onActivate);
    // A second start() only replaces the callback; the selection and the notifier stay.
    if (notifier_ || !root_ || xcb_connection_has_error(conn_)) return;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Checked, so the selection holds before start() returns: an activation right after is seen.
    free(xcb_request_check(conn_, xcb_change_window_attributes_checked(conn_, root_, XCB_CW_EVENT_MASK, &mask)));
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
    drain();  // events that arrived while the atoms were read
}

void X11ActivationSource::drain() {
    // Reading replies inside the loop may queue more events; the loop takes them too.
    while (xcb_generic_event_t *e = xcb_poll_for_event(conn_)) {
        // The mask drops the bit that marks events sent by another client. The root's other
        // properties change as well, so window and atom are both compared.
        const bool activeChanged = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                                   reinterpret_cast<xcb_property_notify_event_t *>(e)->window == root_ &&
                                   reinterpret_cast<xcb_property_notify_event_t *>(e)->atom == (*atoms_)[aActive];
        free(e);
        if (activeChanged) activeWindowChanged();
    }
    // A broken connection can leave the socket readable for good, and the notifier would then fire
    // without end.
    if (xcb_connection_has_error(conn_) && notifier_) notifier_->setEnabled(false);
}

void X11ActivationSource::activeWindowChanged() {
    const QList<quint32> w = words(readProperty(conn_, root_, (*atoms_)[aActive], XCB_ATOM_WINDOW));
    // No window is active, as on a bare desktop. Forgetting the last application means that it is
    // reported again when it returns.
    if (w.isEmpty() || w.first() == 0) {
        lastApp_.clear();
        return;
    }
    const Activation app = applicationOf(w.first());
    // The pid comes first, so moving between two windows of one process reports nothing. With
    // neither pid nor class the key is empty, and such a window is reported each time.
    const QString key = app.pid > 0 ? QString::number(app.pid) : app.id;
    if (!key.isEmpty() && key == lastApp_) return;
    lastApp_ = key;
    if (onActivate_) onActivate_(app);
}

Activation X11ActivationSource::applicationOf(quint32 window) {
    Activation app;
    app.window = window;
    const QByteArray wmClass = readProperty(conn_, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const QList<quint32> pid = words(readProperty(conn_, window, (*atoms_)[aPid], XCB_ATOM_CARDINAL));
    app.pid = pid.isEmpty() ? 0 : qint64(pid.first());
    // The window class wins over the executable's name. When neither is known, id and name stay
    // empty.
    if (auto cls = classOfWmClass(wmClass)) {
        app.id = *cls;
        app.name = classAsWritten(wmClass);
    } else if (auto exe = executableNameOfPid(app.pid)) {
        app.id = *exe;
        app.name = *exe;
    }
    // The first window type the source knows decides; none means a normal window.
    int type = aFirstType;
    // A window lists its types by preference, so the order counts: an unknown type, then DOCK,
    // then NORMAL gives DOCK, and the window isn't regular.
    for (quint32 t : words(readProperty(conn_, window, (*atoms_)[aWindowType], XCB_ATOM_ATOM))) {
        int found = -1;
        for (int i = aFirstType; i < atomCount && found < 0; ++i)
            if (t != XCB_ATOM_NONE && t == (*atoms_)[i]) found = i;
        if (found >= 0) {
            type = found;
            break;
        }
    }
    const bool skipsTaskbar =
        words(readProperty(conn_, window, (*atoms_)[aWmState], XCB_ATOM_ATOM)).contains((*atoms_)[aSkipTaskbar]);
    // NORMAL and DIALOG are the first two types, so the comparison lets just these through; a
    // window that skips the taskbar is left out even then.
    app.regular = type < aFirstType + regularTypes && !skipsTaskbar;
    return app;
}

bool X11ActivationSource::windowManagerRuns() {
    // EWMH: the root names a child window that names itself.
    const QList<quint32> check = words(readProperty(conn_, root_, (*atoms_)[aWmCheck], XCB_ATOM_WINDOW));
    if (check.isEmpty() || check.first() == 0) return false;
    // A window manager that died can leave the root's property behind. Its window is then gone or
    // no longer names itself, and the check fails.
    const QList<quint32> self = words(readProperty(conn_, check.first(), (*atoms_)[aWmCheck], XCB_ATOM_WINDOW));
    return !self.isEmpty() && self.first() == check.first();
}

void X11ActivationSource::hide(const Activation &app) {
    // Minimising is a request to the window manager; without one nobody would act on it.
    if (xcb_connection_has_error(conn_) || !root_ || !windowManagerRuns()) return;
    const QList<quint32> clients = words(readProperty(conn_, root_, (*atoms_)[aClientList], XCB_ATOM_WINDOW));
    // Ask for every client's pid and class at once, then read the answers.
    QList<xcb_get_property_cookie_t> pids, classes;
    for (quint32 w : clients) {
        // One unit is enough for a pid, and 256 units give the class up to 1 KiB.
        pids << xcb_get_property(conn_, 0, w, (*atoms_)[aPid], XCB_ATOM_CARDINAL, 0, 1);
        classes << xcb_get_property(conn_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    }
    QList<quint32> mine;
    for (qsizetype i = 0; i < clients.size(); ++i) {
        // A window closed in the meantime gives no reply; it then counts as having no pid and no
        // class.
        xcb_get_property_reply_t *p = xcb_get_property_reply(conn_, pids[i], nullptr);
        xcb_get_property_reply_t *c = xcb_get_property_reply(conn_, classes[i], nullptr);
        qint64 wpid = 0;
        if (p && p->type != XCB_ATOM_NONE && xcb_get_property_value_length(p) >= 4)
            wpid = *static_cast<const quint32 *>(xcb_get_property_value(p));
        QByteArray wmClass;
        if (c && c->type != XCB_ATOM_NONE)
            wmClass =
                QByteArray(static_cast<const char *>(xcb_get_property_value(c)), xcb_get_property_value_length(c));
        free(p);
        free(c);
        // Same process; or, where either side has no pid, the same class.
        const bool same =
            (app.pid > 0 && wpid > 0) ? wpid == app.pid : !app.id.isEmpty() && classOfWmClass(wmClass) == app.id;
        // The window that came to the front is taken even when it has neither pid nor class to
        // match by, as long as it is in the client list.
        if (same || clients[i] == app.window) mine << clients[i];
    }
    for (quint32 w : mine) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = (*atoms_)[aChangeState];
        e.data.data32[0] = iconicState;
        // Sent to the root with the substructure masks, which is how a window manager receives
        // such requests; the application's window itself gets no event.
        xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&e));
    }
    // XCB only buffers the requests, so without the flush they could wait until something else is
    // sent.
    xcb_flush(conn_);
}
