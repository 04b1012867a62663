#include "ovcore-events-policy.h"

void ValidateEventProcessingPolicy() {}
