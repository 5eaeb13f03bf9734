#include "search/tt.h"

void tt_wipe() {}
