#pragma once
#include <vector>
#include "rules.moc"
