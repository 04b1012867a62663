#include "ovcore-classes.h"

void InitCloudConnectors() {}
