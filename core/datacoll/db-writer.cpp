#include "ovcore-datacoll.h"

void StartDBWriter() {}

void StopDBWriter() {}
