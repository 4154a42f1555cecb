// The float-cast check's planted source: lines 5, 8 and 10 convert a float
// to an integer unchecked; the others do not.
#include <cstdint>

int Bare(float value) { return static_cast<int>(value * 2.0f); }
bool Truth(float value) { return static_cast<bool>(value); }
int Whole(int value) { return static_cast<int>(value * 2); }
long Implicit(double value) { long out = value; return out; }
double Widened(int value) { return static_cast<double>(value); }
int Scaled(int value, float by) { value *= by; return value; }
