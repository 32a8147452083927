#pragma once
#include <model/./day.h>
