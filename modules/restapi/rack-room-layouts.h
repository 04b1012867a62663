// The rack layout and floor plan routes: what stands in a rack or on a
// room's floor, and the passive elements of both, which take space without
// being monitored, created, changed and removed by those who may modify
// the rack or room.
#pragma once

#include "restapi.h"

int H_RackLayoutGet(Context *context);
int H_RackPassiveElementCreate(Context *context);
int H_RackPassiveElementUpdate(Context *context);
int H_RackPassiveElementDelete(Context *context);

int H_RoomFloorPlanGet(Context *context);
int H_RoomPassiveElementCreate(Context *context);
int H_RoomPassiveElementUpdate(Context *context);
int H_RoomPassiveElementDelete(Context *context);
