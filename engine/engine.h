#pragma once
// The break engine in one include: records and their JSON form, the calendar
// value, the starter catalog, sun times, eligibility, the draw and the day lock.
// Every operation is a pure function in namespace Engine (apart from the sun cache).

#include "engine/cal.h"
#include "engine/day_lock.h"
#include "engine/draw.h"
#include "engine/eligibility.h"
#include "engine/random_source.h"
#include "engine/records.h"
#include "engine/records_json.h"
#include "engine/starter.h"
#include "engine/sun.h"
