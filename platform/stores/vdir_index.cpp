#include "platform/stores/vdir_index.h"

#include <algorithm>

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
            leftOut_.erase(file);
            cutNow_.erase(file);
            drop(file);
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
            if (window_) pending_.insert(file);
        }
    }
}

void VdirIndex::drop(const QString &file) {
    const auto e = expanded_.find(file);
    if (e == expanded_.end()) return;
    held_ -= int(e->second.size());
    expanded_.erase(e);
    merged_ = false;
    // The files the bound left out are expanded again once there is room.
    if (held_ < kMaxOccurrences) pending_.insert(leftOut_.begin(), leftOut_.end());
}

bool VdirIndex::covers(qint64 fromMs, qint64 toMs) const {
    return repeating_.empty() || (window_ && fromMs >= from_ && toMs <= to_ && pending_.empty());
}

VdirIndex VdirIndex::expansion() const {
    VdirIndex job;
    job.repeating_ = repeating_;
    job.window_ = window_;
    job.from_ = from_;
    job.to_ = to_;
    job.expanded_ = expanded_;
    job.pending_ = pending_;
    job.held_ = held_;
    job.leftOut_ = leftOut_;
    job.cutNow_ = cutNow_;
    return job;
}

std::vector<QString> VdirIndex::toExpand(qint64 fromMs, qint64 toMs) const {
    const bool moves = !window_ || fromMs < from_ || toMs > to_;
    const std::set<QString> &files = moves ? repeating_ : pending_;
    return {files.begin(), files.end()};
}

void VdirIndex::adopt(VdirIndex &&done, const QSet<QString> &changed) {
    window_ = done.window_;
    from_ = done.from_;
    to_ = done.to_;
    expanded_ = std::move(done.expanded_);
    occurrences_ = std::move(done.occurrences_);
    spans_ = std::move(done.spans_);
    maxOccurrenceMs_ = done.maxOccurrenceMs_;
    merged_ = done.merged_;
    held_ = done.held_;
    leftOut_ = std::move(done.leftOut_);
    cutNow_ = std::move(done.cutNow_);
    cutShort_.insert(done.cutShort_.begin(), done.cutShort_.end());
    pending_.clear();
    for (const QString &file : changed) {
        leftOut_.erase(file);
        cutNow_.erase(file);
        drop(file);
        if (repeating_.count(file)) pending_.insert(file);
    }
}

void VdirIndex::cover(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
                      const std::atomic<bool> *cancel) {
    if (!window_ || fromMs < from_ || toMs > to_) {
        // Widen the window so that the next queries (a moving six-hour window,
        // today, tomorrow, the last eight days) find their occurrences expanded.
        qint64 a = fromMs - kDayMs, b = toMs + 7 * kDayMs;
        if (window_ && from_ < b && a < to_ && std::max(b, to_) - std::min(a, from_) <= 62 * kDayMs) {
            a = std::min(a, from_);
            b = std::max(b, to_);
        }
        window_ = true;
        from_ = a;
        to_ = b;
        expanded_.clear();
        pending_ = repeating_;
        merged_ = false;
        held_ = 0;
        leftOut_.clear();
        cutNow_.clear();
    }
    // Each file first gets a share of its own, enough for most (an event every
    // hour of the widest window), or an even share of what is left if that is
    // less. Files that need more are walked again once every file had its own,
    // in name order, each with what is left then: a costly file can only use
    // up what the costly files share.
    qint64 left = kStepsPerExpansion;
    std::vector<std::pair<QString, qint64>> costly;  // with the share each had
    qint64 toGo = qint64(pending_.size());
    for (const QString &file : pending_) {
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
        const qint64 share = std::min(kOwnSteps, left / toGo--);
        const Walk walk = expandOne(items, calendarId, file, share, left);
        if (walk == Walk::outOfSteps) costly.emplace_back(file, share);
        if (walk == Walk::cut) cut(file);
    }
    pending_.clear();
    for (const auto &[file, had] : costly) {
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
        if (left <= had || expandOne(items, calendarId, file, left, left) != Walk::whole) cut(file);
    }
    if (!merged_) merge();
}

// Expands one pending file within `share` steps (and the most one event may
// take), charged to `left`.
VdirIndex::Walk VdirIndex::expandOne(const VdirScan::Items &items, const QString &calendarId, const QString &file,
                                     qint64 share, qint64 &left) {
    QList<CalEvent> &out = expanded_[file];
    held_ -= int(out.size());
    out.clear();
    merged_ = false;
    leftOut_.erase(file);
    cutNow_.erase(file);
    const auto it = items.find(file);
    if (it == items.end() || !it->second.ics.recurrence) return Walk::whole;
    const IcsRecurrence &rec = *it->second.ics.recurrence;
    if (rec.firstMs >= to_ || rec.lastEndMs < from_) return Walk::whole;  // none of its occurrences is near
    if (held_ >= kMaxOccurrences) {
        leftOut_.insert(file);
        return Walk::whole;
    }
    ExpandBudget budget;
    // What the collection may still hold, when less than one event may have.
    const bool bounded = kMaxOccurrences - held_ < budget.occurrencesLeft;
    budget.occurrencesLeft = std::min(budget.occurrencesLeft, kMaxOccurrences - held_);
    budget.stepsLeft = int(std::min<qint64>(budget.stepsLeft, share));
    const int before = budget.stepsLeft;
    const CalEvent master = eventOf(it->second, calendarId, file);
    out = Ics::expand(master, rec, from_, to_, budget);
    for (CalEvent &o : out) {
        o.id = master.id;
        o.calendarId = calendarId;
    }
    left -= before - budget.stepsLeft;
    held_ += int(out.size());
    if (!budget.cutShort) return Walk::whole;
    if (bounded && budget.occurrencesLeft <= 0) {  // the collection's bound, said as such
        leftOut_.insert(file);
        return Walk::whole;
    }
    return budget.stepsLeft <= 0 && before < ExpandBudget().stepsLeft ? Walk::outOfSteps : Walk::cut;
}

void VdirIndex::cut(const QString &file) {
    cutShort_.insert(file);
    cutNow_.insert(file);
}

QStringList VdirIndex::takeCutShort() {
    QStringList out(cutShort_.begin(), cutShort_.end());
    cutShort_.clear();
    return out;
}

void VdirIndex::merge() {
    occurrences_.clear();
    maxOccurrenceMs_ = 0;
    for (const auto &[file, list] : expanded_) occurrences_.append(list);
    std::stable_sort(occurrences_.begin(), occurrences_.end(),
                     [](const CalEvent &x, const CalEvent &y) { return x.start < y.start; });
    spans_.clear();
    spans_.reserve(occurrences_.size());
    for (const CalEvent &o : std::as_const(occurrences_)) {
        spans_.push_back({o.start.toMSecsSinceEpoch(), o.end.toMSecsSinceEpoch()});
        maxOccurrenceMs_ = std::max(maxOccurrenceMs_, spans_.back().second - spans_.back().first);
    }
    merged_ = true;
}

void VdirIndex::query(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
                      const CalStore::EventFilter &keep, QList<CalEvent> &out) {
    for (auto s = singles_.lower_bound(Slot{fromMs - maxSingleMs_, 0, QString()});
         s != singles_.end() && s->startMs < toMs; ++s) {
        if (!overlaps(s->startMs, s->endMs, fromMs, toMs)) continue;
        const auto it = items.find(s->file);
        if (it == items.end()) continue;
        CalEvent e = eventOf(it->second, calendarId, s->file);
        if (!keep || keep(e)) out.append(std::move(e));
    }
    if (repeating_.empty()) return;
    // Expanding is the reader's (cover()): what is expanded is answered, less
    // the occurrences of files changed since the last merge.
    const qsizetype prefix = calendarId.size() + 1;
    auto o = std::lower_bound(spans_.begin(), spans_.end(), fromMs - maxOccurrenceMs_,
                              [](const std::pair<qint64, qint64> &e, qint64 v) { return e.first < v; });
    for (; o != spans_.end() && o->first < toMs; ++o) {
        const CalEvent &occurrence = occurrences_.at(o - spans_.begin());
        if (!overlaps(o->first, o->second, fromMs, toMs)) continue;
        if (!merged_ && !expanded_.count(occurrence.id.mid(prefix))) continue;
        if (!keep || keep(occurrence)) out.append(occurrence);
    }
}
