// The app folder's files: catalog, history, allow list, work sessions, to-dos.
#include "model/brain.h"

#include "engine/records_json.h"
#include "engine/starter.h"
#include "model/file_limits.h"
#include "platform/defaults/safe_files.h"
#include "platform/defaults/save_reports.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

#include <sys/stat.h>

namespace {

constexpr qint64 kHistoryDays = 45;
constexpr qint64 kWorkDays = 60;
constexpr qint64 kDay = 86400;

bool usable(const std::optional<Catalog> &c) { return c && !c->activities.isEmpty(); }

void complain(const QString &text) { std::fprintf(stderr, "wrenfield: %s\n", qPrintable(text)); }

// A list file as decoded; nothing when it is missing. A file that is there but
// cannot be read or decoded counts as empty: it is copied aside at once and
// the user is told where the copy is and what stands in (`standIn`). When the
// copy fails, `unreadable` stays set so that no save replaces the file.
template <class Decode>
auto loadList(const QString &path, qint64 maxBytes, Decode decode, bool &unreadable, const QString &standIn,
              const QDateTime &now) -> decltype(decode(QByteArray())) {
    const BoundedRead::Result read = SafeFiles::read(path, maxBytes);
    if (read.status == BoundedRead::Result::Status::missing) return std::nullopt;
    auto list = read.ok() ? decode(read.bytes) : std::nullopt;
    if (list) return list;
    const QString why = read.ok() ? QStringLiteral("it does not decode") : read.reason;
    if (const auto copy = SafeFiles::setAside(path, now)) {
        complain(QStringLiteral("%1 cannot be read (%2); a copy is kept at %3, and %4").arg(path, why, *copy, standIn));
    } else {
        unreadable = true;
        complain(QStringLiteral("%1 cannot be read (%2) and could not be copied aside; %3, and the file "
                                "is left as it is")
                     .arg(path, why, standIn));
    }
    return list;
}

}  // namespace

QString Brain::catalogURL() const { return file(QStringLiteral("activities.json")); }
QString Brain::historyURL() const { return file(QStringLiteral("history.json")); }
QString Brain::workURL() const { return file(QStringLiteral("work.json")); }
QString Brain::todosURL() const { return file(QStringLiteral("todos.json")); }
QString Brain::allowURL() const { return file(QStringLiteral("allowlist.json")); }

// ---- loading at start -------------------------------------------------------------------

void Brain::loadFiles() {
    const QDateTime now = clock_.now();
    if (auto h = loadList(historyURL(), FileLimits::historyBytes, decodeHistory, historyUnreadable_,
                          QStringLiteral("the break history starts empty"), now))
        setHistory(*h);
    if (auto w = loadList(workURL(), FileLimits::workBytes, decodeWorkSessions, workUnreadable_,
                          QStringLiteral("the work sessions start empty"), now))
        work_ = *w;
    if (auto t = loadList(todosURL(), FileLimits::todosBytes, decodeTodos, todosUnreadable_,
                          QStringLiteral("the to-do list starts empty"), now)) {
        for (const DailyTodo &todo : *t)
            if (!todo.isDone || cal_.sameDay(todo.completedAt.value_or(todo.createdAt), now)) todos_.append(todo);
    }
}

void Brain::writeListFile(const QString &name, const std::optional<QByteArray> &bytes, bool &unreadable) {
    const QString path = file(name);
    if (!bytes) {
        // Not encodable (no record decoded or made here ever is): the file keeps its old content.
        SaveReports::failed(path, QStringLiteral("a record in memory cannot be written as JSON"));
        return;
    }
    if (unreadable) {
        if (QFileInfo::exists(path) && !SafeFiles::setAside(path, now())) {
            SaveReports::failed(path, QStringLiteral("it could not be read at start and could not be copied aside, "
                                                     "so it is left as it is"));
            return;
        }
        unreadable = false;
    }
    SafeFiles::writeAtomic(path, *bytes);
}

// ---- catalog ------------------------------------------------------------------------------

std::optional<Brain::FileStamp> Brain::FileStamp::of(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileStamp{qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size),
                     quint64(st.st_ino)};
}

Catalog Brain::catalog() const { return catalogRead().catalog; }

Brain::CatalogRead Brain::catalogRead() const {
    const QString path = catalogURL();
    const std::optional<FileStamp> found = FileStamp::of(path);
    if (!found) {
        // Written once and kept as what the file now holds: no need to read it back.
        const Catalog starter = Engine::starterCatalog(now());
        const auto bytes = encodeCatalog(starter);
        if (bytes && SafeFiles::writeAtomic(path, *bytes))
            if (const auto written = FileStamp::of(path)) catalogCache_ = CatalogCache{*written, starter};
        noteCatalog(starter);
        return {starter, false};
    }
    const FileStamp stamp = *found;
    if (catalogCache_ && catalogCache_->stamp == stamp) return {catalogCache_->catalog, false};
    if (brokenCatalogStamp_ && *brokenCatalogStamp_ == stamp) return {Engine::starterCatalog(now()), true};

    const BoundedRead::Result read = SafeFiles::read(path, FileLimits::catalogBytes);
    auto c = read.ok() ? decodeCatalog(read.bytes) : std::nullopt;
    if (usable(c)) {
        catalogCache_ = CatalogCache{stamp, *c};
        noteCatalog(*c);
        return {*c, false};
    }
    // Unusable: keep a copy of this version of the file (each new breakage gets
    // its own copy; one already kept from an earlier run is not made again),
    // leave the file alone, stand in the starter catalog, and say so once.
    const QString why = !read.ok() ? read.reason
                        : c        ? QStringLiteral("it holds no activities")
                                   : QStringLiteral("it does not decode");
    if (const auto copy = SafeFiles::setAside(path, now()))
        complain(QStringLiteral("%1 cannot be used (%2); a copy is kept at %3, and the starter catalog stands in "
                                "until the file is fixed")
                     .arg(path, why, *copy));
    else
        complain(QStringLiteral("%1 cannot be used (%2) and could not be copied aside; the starter catalog stands "
                                "in until the file is fixed")
                     .arg(path, why));
    brokenCatalogStamp_ = stamp;
    const Catalog starter = Engine::starterCatalog(now());
    noteCatalog(starter);
    return {starter, true};
}

void Brain::noteCatalog(const Catalog &c) const {
    const bool differs = lastCatalog_ && !(*lastCatalog_ == c);
    lastCatalog_ = c;
    if (!differs) return;
    // Announced once the current event is done: the catalog is read while views paint.
    Brain *self = const_cast<Brain *>(this);
    QMetaObject::invokeMethod(
        self, [self] { emit self->catalogChanged(); }, Qt::QueuedConnection);
}

bool Brain::writeCatalog(const Catalog &c, QString *why) const {
    const auto bytes = encodeCatalog(c);
    if (!bytes) {
        if (why) *why = QStringLiteral("the activities could not be encoded");
        return false;
    }
    const QString path = catalogURL();
    if (const std::optional<FileStamp> found = FileStamp::of(path)) {
        const FileStamp stamp = *found;
        const bool copied = brokenCatalogStamp_ && *brokenCatalogStamp_ == stamp;
        const bool cachedGood = catalogCache_ && catalogCache_->stamp == stamp;
        if (!copied && !cachedGood) {
            const auto old = SafeFiles::readAll(path, FileLimits::catalogBytes);
            if (!usable(old ? decodeCatalog(*old) : std::nullopt) && !SafeFiles::setAside(path, now())) {
                complain(
                    QStringLiteral("%1 cannot be used and could not be copied aside; it was not replaced").arg(path));
                if (why) *why = QStringLiteral("the file there cannot be used and could not be copied aside");
                return false;
            }
        }
    }
    if (!SafeFiles::writeAtomic(path, *bytes, why)) return false;
    // What the file now holds is known: the next read needs no decode.
    if (const auto written = FileStamp::of(path)) catalogCache_ = CatalogCache{*written, c};
    noteCatalog(c);
    return true;
}

// ---- history --------------------------------------------------------------------------------

void Brain::setHistory(const QList<Done> &v) {
    const qsizetype same = commonStart(history_, v);
    if (same == history_.size() && same == v.size()) return;
    history_ = v;
    historyIndex_.update(history_, same);
    ++roomInputs_;
    emit historyChanged();
    emit changed();
}

void Brain::saveHistory() {
    const QDateTime cutoff = clock_.now().addSecs(-kHistoryDays * kDay);
    if (historyIndex_.anyBefore(cutoff)) {
        QList<Done> kept;
        kept.reserve(history_.size());
        for (const Done &d : std::as_const(history_))
            if (!(d.at < cutoff)) kept.append(d);
        setHistory(kept);
    }
    // Put together from each record's cached text: only new and changed records are encoded.
    writeListFile(QStringLiteral("history.json"), historyIndex_.json(history_), historyUnreadable_);
}

QString Brain::saveTrouble() const { return SaveReports::summary(); }

// ---- allow list -------------------------------------------------------------------------------

QStringList Brain::builtInAllowlist() {
    // The same kinds of programs as on the desk the list was first made for:
    // terminals (Debian's own and the common ones), the code editor, the AI
    // chat app, team chat, mail, the browsers (Debian's firefox-esr and
    // chromium among them) and their app windows, video calls, the file
    // manager, system settings, the session's own prompts and the password
    // manager. Names are lower-case window classes or desktop application ids;
    // a trailing "*" matches a prefix.
    return {
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("konsole"),
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("wezterm"),
        QStringLiteral("xterm"),
        QStringLiteral("x-terminal-emulator"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("tilix"),
        QStringLiteral("terminator"),
        QStringLiteral("foot"),
        QStringLiteral("urxvt"),
        QStringLiteral("code"),
        QStringLiteral("claude"),
        QStringLiteral("slack"),
        QStringLiteral("thunderbird"),
        QStringLiteral("evolution"),
        QStringLiteral("firefox"),
        QStringLiteral("firefox-esr"),
        QStringLiteral("chromium"),
        QStringLiteral("google-chrome"),
        QStringLiteral("crx_*"),
        QStringLiteral("zoom"),
        QStringLiteral("teams-for-linux"),
        QStringLiteral("org.gnome.nautilus"),
        QStringLiteral("gnome-control-center"),
        QStringLiteral("gnome-shell"),
        QStringLiteral("polkit-gnome-authentication-agent-1"),
        QStringLiteral("1password"),
    };
}

QStringList Brain::allowlist() const { return allowlistRead().ids; }

Brain::AllowRead Brain::allowlistRead() const {
    const QString path = allowURL();
    std::optional<FileStamp> stamp = FileStamp::of(path);
    if (!stamp) {
        const QStringList ids = builtInAllowlist();
        const QJsonDocument doc(QJsonArray::fromStringList(ids));
        if (SafeFiles::writeAtomic(path, doc.toJson(QJsonDocument::Indented))) return {ids, false};
        stamp = FileStamp::of(path);
    }
    // Asked at every activation of another window: an unchanged file is not read again.
    if (stamp && allowCache_ && allowCache_->stamp == *stamp) return {allowCache_->ids, false};
    const auto bytes = SafeFiles::readAll(path, FileLimits::allowlistBytes);
    if (bytes) {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &pe);
        if (pe.error == QJsonParseError::NoError && doc.isArray()) {
            QStringList ids;
            bool ok = true;
            for (const QJsonValue &v : doc.array()) {
                if (!v.isString()) {
                    ok = false;
                    break;
                }
                ids.append(v.toString());
            }
            if (ok) {
                if (stamp) allowCache_ = AllowCache{*stamp, ids};
                return {ids, false};
            }
        }
    }
    // Unreadable: the focus guard must not hide everything (the editor needed
    // to fix the file among it), so the built-in list stands in.
    return {builtInAllowlist(), true};
}

// ---- work sessions ---------------------------------------------------------------------------

void Brain::saveWork() {
    const QDateTime cutoff = clock_.now().addSecs(-kWorkDays * kDay);
    QList<WorkSession> kept;
    for (const WorkSession &w : std::as_const(work_))
        if (!(w.start < cutoff)) kept.append(w);
    setWork(kept);
    writeListFile(QStringLiteral("work.json"), encodeWorkSessions(work_), workUnreadable_);
}

std::optional<qsizetype> Brain::openWork() const {
    for (qsizetype i = work_.size() - 1; i >= 0; --i)
        if (!work_[i].end) return i;
    return std::nullopt;
}

QList<WorkSession> Brain::workToday() const {
    const QDateTime now = clock_.now();
    QList<WorkSession> out;
    for (const WorkSession &w : work_)
        if (cal_.sameDay(w.start, now)) out.append(w);
    return out;
}

QString Brain::hm(qint64 m) {
    if (m < 60) return QString::number(m) + QLatin1Char('m');
    return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
}

QString Brain::workSummary() const {
    const QList<WorkSession> today = workToday();
    if (today.isEmpty()) return QStringLiteral("💻 No computer time logged yet today");
    const QDateTime now = clock_.now();
    double total = 0, extra = 0;
    int longOnes = 0;
    for (const WorkSession &w : today) {
        total += w.mins(now);
        const double over = w.over(now);
        if (over >= 1) {
            ++longOnes;
            extra += over;
        }
    }
    QString text = QStringLiteral("💻 ") + hm(qint64(std::round(total))) + QStringLiteral(" on the computer today");
    if (longOnes > 0)
        text += QStringLiteral(" · %1 ran long (+").arg(longOnes) + hm(qint64(std::round(extra))) + QLatin1Char(')');
    return text;
}

// ---- to-dos -----------------------------------------------------------------------------------

void Brain::saveTodos() { writeListFile(QStringLiteral("todos.json"), encodeTodos(todos_), todosUnreadable_); }

void Brain::addTodo(const QString &title, bool pinned) {
    const QString t = title.trimmed();
    if (t.isEmpty()) return;
    QList<DailyTodo> list = todos_;
    if (pinned)
        for (DailyTodo &x : list) x.isPinned = false;
    DailyTodo todo;
    todo.title = t;
    todo.isPinned = pinned;
    todo.createdAt = clock_.now();
    list.append(todo);
    setTodos(list);
    saveTodos();
}

void Brain::toggleTodo(const QString &id) {
    QList<DailyTodo> list = todos_;
    for (DailyTodo &x : list) {
        if (x.id != id) continue;
        x.isDone = !x.isDone;
        if (x.isDone)
            x.completedAt = clock_.now();
        else
            x.completedAt.reset();
        setTodos(list);
        saveTodos();
        return;
    }
}

void Brain::togglePinTodo(const QString &id) {
    QList<DailyTodo> list = todos_;
    for (DailyTodo &x : list) {
        if (x.id != id) continue;
        const bool was = x.isPinned;
        if (!was)
            for (DailyTodo &y : list) y.isPinned = false;
        x.isPinned = !was;
        setTodos(list);
        saveTodos();
        return;
    }
}

void Brain::deleteTodo(const QString &id) {
    QList<DailyTodo> list = todos_;
    list.removeIf([&](const DailyTodo &x) { return x.id == id; });
    setTodos(list);
    saveTodos();
}

void Brain::clearCompletedTodos() {
    QList<DailyTodo> list = todos_;
    list.removeIf([](const DailyTodo &x) { return x.isDone; });
    setTodos(list);
    saveTodos();
}

QList<DailyTodo> Brain::sortedTodos() const {
    QList<DailyTodo> list = todos_;
    std::stable_sort(list.begin(), list.end(), [](const DailyTodo &a, const DailyTodo &b) {
        if (a.isDone != b.isDone) return !a.isDone;
        if (a.isPinned != b.isPinned) return a.isPinned;
        return a.createdAt < b.createdAt;
    });
    return list;
}

std::optional<DailyTodo> Brain::topFocusTodo() const {
    for (const DailyTodo &t : sortedTodos())
        if (!t.isDone) return t;
    return std::nullopt;
}
