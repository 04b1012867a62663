// The poller registry with the poller counts, under the name the node,
// session and console pollers include; the registry belongs to the object
// model, whose objects the polls run on.
#pragma once

#include "ovcore-nodes-poller-count.h"
#include "ovcore-objects-poller-info.h"
