#include "platform/stores/vdir_index.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>

namespace {

constexpr qint64 kDayMs = 86400LL * 1000;
// Rule steps one expansion of a collection may take, all its files together,
// each charged what it cost (ExpandBudget::stepsLeft): at a microsecond and a
// half or so a step, under a second wherever the expansion runs.
constexpr int kStepsPerExpansion = 500000;
// A file's own share of them: an event every hour of the widest window
// (62 days) walks less.
constexpr qint64 kOwnSteps = 2000;

bool overlaps(qint64 s, qint64 e, qint64 from, qint64 to) { return s < to && (e > from || (s == e && s >= from)); }

// How far an occurrence is from the present: none while it runs.
qint64 distance(qint64 s, qint64 e, qint64 present) {
    if (s > present) return s - present;
    return e > present ? 0 : present - e;
}

qint64 distance(const CalEvent &o, qint64 present) {
    return distance(o.start.toMSecsSinceEpoch(), o.end.toMSecsSinceEpoch(), present);
}

bool isSingle(const VdirScan::Item &item) { return item.ics.kind == CalItemKind::Event && !item.ics.recurrence; }

CalEvent eventOf(const VdirScan::Item &item, const QString &calendarId, const QString &file) {
    CalEvent e = item.ics.event;
    e.id = calendarId + u'/' + file;
    e.calendarId = calendarId;
    return e;
}

}  // namespace

void VdirIndex::count(const VdirScan::Item &item, int sign) {
    if (item.ics.kind == CalItemKind::Event) events_ += sign;
    if (item.ics.kind == CalItemKind::Reminder) reminders_ += sign;
}

void VdirIndex::build(const VdirScan::Items &items) {
    *this = VdirIndex();
    for (const auto &[file, item] : items) update(file, nullptr, &item);
}

void VdirIndex::update(const QString &file, const VdirScan::Item *before, const VdirScan::Item *after) {
    if (before) {
        count(*before, -1);
        if (isSingle(*before)) {
            const qint64 s = before->ics.event.start.toMSecsSinceEpoch();
            singles_.erase(Slot{s, 0, file});
        } else if (before->ics.recurrence) {
            repeating_.erase(file);
            pending_.erase(file);
            stale_.insert(file);
        }
    }
    if (after) {
        count(*after, +1);
        if (isSingle(*after)) {
            const qint64 s = after->ics.event.start.toMSecsSinceEpoch();
            const qint64 e = std::max(s, after->ics.event.end.toMSecsSinceEpoch());
            singles_.insert(Slot{s, e, file});
            maxSingleMs_ = std::max(maxSingleMs_, e - s);
        } else if (after->ics.recurrence) {
            repeating_.insert(file);
            if (x_->window) pending_.insert(file);
        }
    }
    if (repeating_.count(file))
        gone_.erase(file);
    else if (const auto e = x_->expanded.find(file); e != x_->expanded.end() && !e->second.isEmpty())
        gone_.insert(file);
}

bool VdirIndex::isStale(const QString &file) const {
    return (!stale_.empty() && stale_.count(file)) || (staleInExpansion_ && staleInExpansion_->count(file));
}

bool VdirIndex::roomForLeftOut() const {
    return (!gone_.empty() || x_->held < kMaxOccurrences) && !x_->leftOut.empty();
}

bool VdirIndex::covers(qint64 fromMs, qint64 toMs) const {
    return repeating_.empty() ||
           (x_->window && fromMs >= x_->from && toMs <= x_->to && pending_.empty() && !expanding_ && !roomForLeftOut());
}

// Walks the fewer of the files left out and those changed since.
int VdirIndex::overTheBound() const {
    const std::set<QString> &leftOut = x_->leftOut;
    const std::size_t changed = stale_.size() + (staleInExpansion_ ? staleInExpansion_->size() : 0);
    if (leftOut.size() <= changed) {
        int n = 0;
        for (const QString &file : leftOut) n += !isStale(file);
        return n;
    }
    int n = int(leftOut.size());
    for (const QString &file : stale_) n -= int(leftOut.count(file));
    if (staleInExpansion_)
        for (const QString &file : *staleInExpansion_) n -= int(leftOut.count(file) && !stale_.count(file));
    return n;
}

std::set<QString> VdirIndex::cutShortNow() const {
    std::set<QString> out;
    for (const QString &file : x_->cutNow)
        if (!isStale(file)) out.insert(out.end(), file);
    return out;
}

VdirIndex VdirIndex::expansion() {
    VdirIndex job;
    job.x_ = x_;
    job.withLeftOut_ = roomForLeftOut();
    job.pending_ = std::exchange(pending_, {});
    gone_.clear();  // the expansion makes what room they left
    staleInExpansion_ = std::make_shared<const std::set<QString>>(std::exchange(stale_, {}));
    job.staleInExpansion_ = staleInExpansion_;
    expanding_ = true;
    return job;
}

// The files pending and, when they may fit, those left out: two sorted sets
// walked side by side from `after`.
std::vector<QString> VdirIndex::filesToCover(const std::optional<QString> &after, std::size_t most) const {
    static const std::set<QString> none;
    const std::set<QString> &leftOut = withLeftOut_ ? x_->leftOut : none;
    auto p = after ? pending_.upper_bound(*after) : pending_.begin();
    auto l = after ? leftOut.upper_bound(*after) : leftOut.begin();
    std::vector<QString> out;
    while (out.size() < most && (p != pending_.end() || l != leftOut.end())) {
        if (l == leftOut.end() || (p != pending_.end() && *p < *l)) {
            out.push_back(*p++);
        } else {
            if (p != pending_.end() && *p == *l) ++p;
            out.push_back(*l++);
        }
    }
    return out;
}

// What changed while the expansion was under way (pending, stale, gone) stays for the next.
VdirIndex::LeftBehind VdirIndex::adopt(VdirIndex &&done) {
    LeftBehind old{std::exchange(x_, std::move(done.x_)), std::exchange(staleInExpansion_, nullptr)};
    cutShort_.insert(done.cutShort_.begin(), done.cutShort_.end());
    expanding_ = false;
    return old;
}

// A cover under way: the expansion it makes and where its walk is.
struct VdirIndex::Covering {
    const VdirScan::Items *items = nullptr;
    QString calendarId;
    std::shared_ptr<Expansion> x;
    std::set<QString> files;
    std::set<QString>::const_iterator next;
    qint64 left = kStepsPerExpansion;
    qint64 toGo = 0;
    std::vector<std::pair<QString, qint64>> costly;  // with the share each had
    std::size_t nextCostly = 0;
};

void VdirIndex::beginCover(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
                           qint64 presentMs) {
    covering_ = std::make_shared<Covering>();
    Covering &w = *covering_;
    w.items = &items;
    w.calendarId = calendarId;
    w.x = std::make_shared<Expansion>();
    Expansion &x = *w.x;
    if (movesWindow(fromMs, toMs)) {
        // Widen the window so that the next queries (a moving six-hour window,
        // today, tomorrow, the last eight days) find their occurrences expanded.
        qint64 a = fromMs - kDayMs, b = toMs + 7 * kDayMs;
        if (x_->window && x_->from < b && a < x_->to && std::max(b, x_->to) - std::min(a, x_->from) <= 62 * kDayMs) {
            a = std::min(a, x_->from);
            b = std::max(b, x_->to);
        }
        x.window = true;
        x.from = a;
        x.to = b;
        x.present = std::clamp(presentMs, a, b);
        for (const auto &[file, item] : items)
            if (item.ics.kind == CalItemKind::Event && item.ics.recurrence) w.files.insert(w.files.end(), file);
    } else {
        // The expansion as it stands, less what no longer stands; the files
        // left out for the bound are walked again, the whole window, when
        // there may be room.
        x.window = true;
        x.from = x_->from;
        x.to = x_->to;
        x.present = x_->present;
        x.reach = x_->reach;
        x.expanded = x_->expanded;
        x.held = x_->held;
        x.leftOut = x_->leftOut;
        x.dropped = x_->dropped;
        x.cutNow = x_->cutNow;
        auto drop = [&](const QString &file) {
            if (const auto e = x.expanded.find(file); e != x.expanded.end()) {
                x.held -= int(e->second.size());
                x.expanded.erase(e);
            }
            x.leftOut.erase(file);
            x.dropped.erase(file);
            x.cutNow.erase(file);
        };
        for (const QString &file : stale_) drop(file);
        if (staleInExpansion_)
            for (const QString &file : *staleInExpansion_) drop(file);
        w.files = pending_;
        if (x.held < kMaxOccurrences && !x.leftOut.empty()) {
            x.reach = std::numeric_limits<qint64>::max();
            for (const QString &file : x.leftOut)
                if (items.count(file)) w.files.insert(file);
        }
    }
    w.next = w.files.begin();
    w.toGo = qint64(w.files.size());
}

// Each file first gets a share of its own, enough for most (an event every
// hour of the widest window), or an even share of what is left if that is
// less. Files that need more are walked again once every file had its own, in
// name order, each with what is left then: a costly file can only use up what
// the costly files share.
bool VdirIndex::coverTurn(const std::atomic<bool> *cancel, int files, Until until) {
    Covering &w = *covering_;
    auto cut = [&](const QString &file) {
        cutShort_.insert(file);
        w.x->cutNow.insert(file);
    };
    for (int walked = 0;; ++walked) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return true;
        if (walked >= files || (walked > 0 && until != Until::max() && std::chrono::steady_clock::now() >= until))
            return false;
        if (w.next != w.files.end()) {
            const QString &file = *w.next++;
            const qint64 share = std::min(kOwnSteps, w.left / w.toGo--);
            const Walk walk = expandOne(*w.x, *w.items, w.calendarId, file, share, w.left);
            if (walk == Walk::outOfSteps) w.costly.emplace_back(file, share);
            if (walk == Walk::cut) cut(file);
        } else if (w.nextCostly < w.costly.size()) {
            const auto &[file, had] = w.costly[w.nextCostly++];
            if (w.left <= had || expandOne(*w.x, *w.items, w.calendarId, file, w.left, w.left) != Walk::whole)
                cut(file);
        } else {
            return true;
        }
        // What the bound may not hold goes as the walk goes, a quarter of it at a time.
        if (w.x->held > kMaxOccurrences + kMaxOccurrences / 4) holdNoMore(*w.x, kMaxOccurrences);
    }
}

void VdirIndex::endCover() {
    const std::shared_ptr<Covering> w = std::exchange(covering_, nullptr);
    if (w->x->held > kMaxOccurrences) holdNoMore(*w->x, kMaxOccurrences);
    merge(*w->x);
    x_ = std::move(w->x);
    pending_.clear();
    stale_.clear();
    staleInExpansion_.reset();
    gone_.clear();
}

// Expands one file within `share` steps (and the most one event may take),
// charged to `left`; of its occurrences, those the bound's reach leaves out
// are left out.
VdirIndex::Walk VdirIndex::expandOne(Expansion &x, const VdirScan::Items &items, const QString &calendarId,
                                     const QString &file, qint64 share, qint64 &left) {
    QList<CalEvent> &out = x.expanded[file];
    x.held -= int(out.size());
    out.clear();
    x.leftOut.erase(file);
    x.dropped.erase(file);
    x.cutNow.erase(file);
    const auto it = items.find(file);
    if (it == items.end() || !it->second.ics.recurrence) return Walk::whole;
    const IcsRecurrence &rec = *it->second.ics.recurrence;
    if (rec.firstMs >= x.to || rec.lastEndMs < x.from) return Walk::whole;  // none of its occurrences is near
    ExpandBudget budget;
    budget.stepsLeft = int(std::min<qint64>(budget.stepsLeft, share));
    const int before = budget.stepsLeft;
    const CalEvent master = eventOf(it->second, calendarId, file);
    out = Ics::expand(master, rec, x.from, x.to, budget);
    for (CalEvent &o : out) {
        o.id = master.id;
        o.calendarId = calendarId;
    }
    left -= before - budget.stepsLeft;
    trim(x, file, out);
    x.held += int(out.size());
    if (!budget.cutShort) return Walk::whole;
    return budget.stepsLeft <= 0 && before < ExpandBudget().stepsLeft ? Walk::outOfSteps : Walk::cut;
}

void VdirIndex::trim(Expansion &x, const QString &file, QList<CalEvent> &occurrences) {
    if (x.reach == std::numeric_limits<qint64>::max()) return;
    std::vector<Span> &dropped = x.dropped[file];
    QList<CalEvent> kept;
    for (CalEvent &o : occurrences) {
        if (distance(o, x.present) < x.reach)
            kept.append(std::move(o));
        else
            dropped.emplace_back(o.start.toMSecsSinceEpoch(), o.end.toMSecsSinceEpoch());
    }
    if (dropped.empty()) {
        x.dropped.erase(file);
        return;
    }
    x.leftOut.insert(file);
    occurrences = std::move(kept);
}

// The reach becomes the distance of the nearest occurrence past the `most`
// nearest; of those at that distance, the first files' (by name, each file's
// by start) are held while there is room.
void VdirIndex::holdNoMore(Expansion &x, int most) {
    if (x.held <= most) return;
    std::vector<qint64> far;
    far.reserve(std::size_t(x.held));
    for (const auto &[file, list] : x.expanded)
        for (const CalEvent &o : list) far.push_back(distance(o, x.present));
    std::nth_element(far.begin(), far.begin() + most, far.end());
    const qint64 reach = far[std::size_t(most)];
    qsizetype room = most - std::count_if(far.begin(), far.end(), [&](qint64 d) { return d < reach; });
    x.reach = reach;
    x.held = 0;
    for (auto &[file, list] : x.expanded) {
        QList<CalEvent> kept;
        std::vector<Span> dropped;
        for (CalEvent &o : list) {
            const qint64 d = distance(o, x.present);
            if (d < reach || (d == reach && room-- > 0))
                kept.append(std::move(o));
            else
                dropped.emplace_back(o.start.toMSecsSinceEpoch(), o.end.toMSecsSinceEpoch());
        }
        if (!dropped.empty()) {
            std::vector<Span> &all = x.dropped[file];
            all.insert(all.end(), dropped.begin(), dropped.end());
            x.leftOut.insert(file);
        }
        list = std::move(kept);
        x.held += int(list.size());
    }
}

QStringList VdirIndex::takeCutShort() {
    QStringList out(cutShort_.begin(), cutShort_.end());
    cutShort_.clear();
    return out;
}

void VdirIndex::merge(Expansion &x) {
    x.occurrences.clear();
    x.maxOccurrenceMs = 0;
    for (const auto &[file, list] : x.expanded) x.occurrences.append(list);
    std::stable_sort(x.occurrences.begin(), x.occurrences.end(),
                     [](const CalEvent &a, const CalEvent &b) { return a.start < b.start; });
    x.spans.clear();
    x.spans.reserve(x.occurrences.size());
    for (const CalEvent &o : std::as_const(x.occurrences)) {
        x.spans.push_back({o.start.toMSecsSinceEpoch(), o.end.toMSecsSinceEpoch()});
        x.maxOccurrenceMs = std::max(x.maxOccurrenceMs, x.spans.back().second - x.spans.back().first);
    }
    x.droppedByStart.clear();
    x.maxDroppedMs = 0;
    for (const auto &[file, spans] : x.dropped)
        for (const Span &span : spans) {
            x.droppedByStart.emplace_back(span, file);
            x.maxDroppedMs = std::max(x.maxDroppedMs, span.second - span.first);
        }
    std::sort(x.droppedByStart.begin(), x.droppedByStart.end());
}

// The files of the dropped spans that overlap, and of the files cut short
// those whose last occurrence held starts before the query's end.
int VdirIndex::lacking(qint64 fromMs, qint64 toMs) const {
    const Expansion &x = *x_;
    std::set<QString> files;
    if (!x.droppedByStart.empty()) {
        auto d = std::lower_bound(x.droppedByStart.begin(), x.droppedByStart.end(),
                                  std::pair<Span, QString>{{fromMs - x.maxDroppedMs, 0}, QString()});
        for (; d != x.droppedByStart.end() && d->first.first < toMs; ++d)
            if (overlaps(d->first.first, d->first.second, fromMs, toMs) && !isStale(d->second)) files.insert(d->second);
    }
    if (x.window && fromMs < x.to && toMs > x.from)
        for (const QString &file : x.cutNow) {
            if (isStale(file)) continue;
            const auto e = x.expanded.find(file);
            if (e == x.expanded.end() || e->second.isEmpty() || e->second.last().start.toMSecsSinceEpoch() < toMs)
                files.insert(file);
        }
    return int(files.size());
}

void VdirIndex::query(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
                      const CalStore::EventFilter &keep, QList<CalEvent> &out) const {
    QueryPlace place;
    int budget = INT_MAX;
    queryPart(items, calendarId, fromMs, toMs, keep, place, budget, out);
}

bool VdirIndex::queryPart(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
                          const CalStore::EventFilter &keep, QueryPlace &place, int &budget,
                          QList<CalEvent> &out) const {
    if (!place.singlesDone) {
        auto s = place.nextSingle ? singles_.lower_bound(Slot{place.nextSingle->first, 0, place.nextSingle->second})
                                  : singles_.lower_bound(Slot{fromMs - maxSingleMs_, 0, QString()});
        for (; s != singles_.end() && s->startMs < toMs; ++s) {
            if (budget <= 0) {
                place.nextSingle = {s->startMs, s->file};
                return false;
            }
            --budget;
            if (!overlaps(s->startMs, s->endMs, fromMs, toMs)) continue;
            const auto it = items.find(s->file);
            if (it == items.end()) continue;
            CalEvent e = eventOf(it->second, calendarId, s->file);
            if (!keep || keep(e)) out.append(std::move(e));
        }
        place.singlesDone = true;
    }
    if (repeating_.empty()) return true;
    // Expanding is the reader's (a cover): what is expanded is answered, less
    // the occurrences of files changed since.
    const Expansion &x = *x_;
    if (place.x != x_) {
        if (place.x) out.resize(place.occurrencesFrom);
        place.x = x_;
        place.occurrencesFrom = out.size();
        place.next = std::lower_bound(x.spans.begin(), x.spans.end(), fromMs - x.maxOccurrenceMs,
                                      [](const std::pair<qint64, qint64> &e, qint64 v) { return e.first < v; }) -
                     x.spans.begin();
    }
    const qsizetype prefix = calendarId.size() + 1;
    for (; place.next < qsizetype(x.spans.size()) && x.spans[place.next].first < toMs; ++place.next) {
        if (budget <= 0) return false;
        --budget;
        const auto &[start, end] = x.spans[place.next];
        if (!overlaps(start, end, fromMs, toMs)) continue;
        const CalEvent &occurrence = x.occurrences.at(place.next);
        if ((!stale_.empty() || staleInExpansion_) && isStale(occurrence.id.mid(prefix))) continue;
        if (!keep || keep(occurrence)) out.append(occurrence);
    }
    return true;
}
