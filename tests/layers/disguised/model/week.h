#pragma once
#include "engine/../app/controller.h"
