/*
 * Holds two fixed texts as inline constants, so every source file that includes the header shares
 * one QString object for each instead of defining its own.
 */
#pragma once
// An activity whose name and how text run far past what a break screen can show.
#include <QString>

namespace LongTexts {
// One unbroken phrase with no newline, so any line break on screen comes from wrapping. The
// adjacent literals are joined as they stand, so the space ending the first piece keeps "the" and
// "window" apart.
inline const QString kLongName = QStringLiteral(
    "Deep clean the whole kitchen with the oven, the fridge shelves, the pantry, the cupboards under the sink, the "
    "window sills, the skirting boards and the top of the tall cupboard");
// Seven sentences in a single paragraph, again without a newline.
inline const QString kLongHow = QStringLiteral(
    "Start high and work down: the tops of the cupboards, the hood, the tiles behind the hob. Take everything out of "
    "the fridge, wipe each shelf with warm soapy water and put back only what you will eat this week. Soak the oven "
    "racks in the sink while you do the pantry, checking the dates on every jar and tin. Empty the cupboards under "
    "the sink, throw out the dried sponges and the empty bottles, and wipe the floor of the cupboard. Finish with the "
    "counters, the sink and the floor, open the window for ten minutes and take the bin out on your way back. "
    "If there is time left, sort the drawer of odds and ends, oil the chopping boards, descale the kettle and the "
    "coffee machine, wash the tea towels and the oven gloves, and write down what ran out so the next shop is quick. "
    "Leave the room as you would like to find it tomorrow morning, with the counters clear and the dishwasher empty.");
}  // namespace LongTexts
