#pragma once

struct icalrecurrencetype;

// Checks on repetition rules made before libical walks them: its rule walker
// looks for the next match year after year, so a rule that can never match
// holds the caller for a fraction of a second per step.
namespace IcsRules {

// The rule's month and day-of-month lists leave no day it could fall on
// (the 30th of February). Rules in another calendar scale are not judged.
bool neverMatches(const icalrecurrencetype &rule);

}  // namespace IcsRules
