#pragma once
#include "engine/rules.h"
#include "model/day.h"
