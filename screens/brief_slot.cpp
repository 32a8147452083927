/*
 * Keeps the latest inputs of the brief and counts how often they changed in a way that shows.
 * setInputs() compares new inputs with the stored ones field by field, and callbacks by presence
 * alone.
 */
#include "screens/brief_slot.h"

namespace {
bool sameEvents(const QList<DayEvent> &a, const QList<DayEvent> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].title != b[i].title || a[i].calendar != b[i].calendar || a[i].mine != b[i].mine ||
            a[i].when != b[i].when)
            return false;
    return true;
}
// Callbacks compare by presence: the card shows a chip for each present one.
bool sameShape(const BriefSlot::Inputs &a, const BriefSlot::Inputs &b) {
    return a.text == b.text && a.writing == b.writing && a.empty == b.empty && a.maxHeight == b.maxHeight &&
           a.editionLabel == b.editionLabel && a.daylightSummary == b.daylightSummary &&
           sameEvents(a.fallbackEvents, b.fallbackEvents) && a.fallbackBreakSummary == b.fallbackBreakSummary &&
           a.fallbackRoomCue == b.fallbackRoomCue && bool(a.onRefresh) == bool(b.onRefresh) &&
           bool(a.onCopyPrompt) == bool(b.onCopyPrompt) && bool(a.onPaste) == bool(b.onPaste) &&
           a.statusBanner == b.statusBanner;
}
}  // namespace

BriefSlot::BriefSlot(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void BriefSlot::setInputs(const Inputs &in) {
    // Inputs that look the same are still stored, since their callbacks may be different
    // functions, which cannot be compared. set_ makes the first call count even when it equals the
    // default inputs.
    if (set_ && sameShape(in, in_)) {
        in_ = in;
        return;
    }
    in_ = in;
    set_ = true;
    ++rebuilds_;
}

void BriefSlot::resizeEvent(QResizeEvent *) {
    if (card_) card_->setGeometry(rect());
}
