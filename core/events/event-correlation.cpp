#include "event-correlation.h"

void CorrelateEvent(Event *) {}
