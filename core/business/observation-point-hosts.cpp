#include "ovcore-business-observation-hosts.h"

void AgeOutObservationPointHosts(db_handle_t *, time_t) {}
