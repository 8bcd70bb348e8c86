#pragma once

#include "Unit.h"

// Whole grams, as the "$" text, the command line and the JSON state count
// them, to and from the scale's nanograms (half a gram away from zero).
Mass GramsMass(long long grams);
long long MassGrams(Mass mass);
