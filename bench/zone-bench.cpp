// Zone benchmarks: access rights checks on the server core's objects.
#include "zone-bench-access-rights.h"
