#pragma once
#include "engine/rules.h"
#include <app/controller.h>
