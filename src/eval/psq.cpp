#include "eval/psq.h"

psq_pair eval_psq_table[12][64];
