// What the controller reads of the relay client's shared breaks, and the
// morning ritual's provider and handler in the controller's terms.
#include "sync/dispatch_sync.h"

// Copies breaks and rituals field by field between the sync layer's types and the controller's.
// Breaks only go out to the controller, while rituals go both ways, so a field added to one ritual
// converter is needed in the other. The two installers wrap the controller's functions so that
// conversion happens at each call. The braced copies go by position and depend on the field order
// of the types.
QList<RelayClient::SharedBreak> DispatchSync::remoteDirectives() const {
    QList<SharedBreak> out;
    out.reserve(state_.remoteDirectives.size());
    for (const SyncDirective &d : state_.remoteDirectives)
        out.append(SharedBreak{d.id, d.headline, d.subline, d.emoji, d.bucket, d.activityID, d.startedAt, d.endsAt,
                               d.source, d.completed, d.note, d.mess});
    return out;
}

MacMorningRitualWire DispatchSync::ritualWire(const MorningRitual &r) {
    MacMorningRitualWire w;
    w.updatedAt = r.updatedAt;
    w.checklist = r.checklist;
    w.checksDay = r.checksDay;
    w.checks = r.checks;
    // A missing list stays missing, while an empty one arrives as a present, empty list.
    if (r.todos) {
        QList<MacFocusTodoWire> todos;
        todos.reserve(r.todos->size());
        for (const RitualTodo &t : *r.todos)
            todos.append(MacFocusTodoWire{t.id, t.title, t.isDone, t.isPinned, t.createdAt, t.completedAt});
        w.todos = todos;
    }
    return w;
}

RelayClient::MorningRitual DispatchSync::ritualFromWire(const MacMorningRitualWire &w) {
    MorningRitual r;
    r.updatedAt = w.updatedAt;
    r.checklist = w.checklist;
    r.checksDay = w.checksDay;
    r.checks = w.checks;
    if (w.todos) {
        QList<RitualTodo> todos;
        todos.reserve(w.todos->size());
        for (const MacFocusTodoWire &t : *w.todos)
            todos.append(RitualTodo{t.id, t.title, t.isDone, t.isPinned, t.createdAt, t.completedAt});
        r.todos = todos;
    }
    return r;
}

void DispatchSync::installRitualProvider(RitualSource provider) {
    // An empty function is passed on as empty; wrapped in the lambda it would count as set and
    // fail when called.
    if (!provider) {
        setRitualProvider({});
        return;
    }
    setRitualProvider([provider = std::move(provider)]() -> std::optional<MacMorningRitualWire> {
        const std::optional<MorningRitual> r = provider();
        // No ritual from the provider means syncNow sends none.
        if (!r) return std::nullopt;
        return ritualWire(*r);
    });
}

void DispatchSync::installRemoteRitualHandler(RitualSink handler) {
    if (!handler) {
        setRemoteRitualHandler({});
        return;
    }
    // The handler gets its own converted copy, not the wire object.
    setRemoteRitualHandler(
        [handler = std::move(handler)](const MacMorningRitualWire &w) { handler(ritualFromWire(w)); });
}
