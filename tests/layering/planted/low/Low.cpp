// A lower folder reaching up: the layering check must reject this include.
#include "high/High.h"
#include "low/Low.h"
