#include "infmodel.h"
int InfModelPlaceholder(void) { return 0; }
