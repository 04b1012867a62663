// The handlers that change an object's place in the tree and its settings:
// binding of children, the property groups, the general change of an
// object, its dashboard and map content, its auto-bind filters and its
// access list.
#pragma once

#include "restapi.h"

int H_ObjectUpdate(Context *context);

int H_ObjectChildBind(Context *context);
int H_ObjectChildUnbind(Context *context);

int H_ObjectAccessRightsGet(Context *context);
int H_ObjectAccessRightsUpdate(Context *context);

int H_ObjectDashboardGet(Context *context);
int H_ObjectDashboardUpdate(Context *context);
int H_ObjectNetworkMapGet(Context *context);
int H_ObjectNetworkMapUpdate(Context *context);

int H_ObjectAutoBindUpdate(Context *context);

// Property groups: a read and a patch for each, or a patch only.
int H_ObjectFacilityGet(Context *context);
int H_ObjectFacilityUpdate(Context *context);
int H_ObjectPowerDomainGet(Context *context);
int H_ObjectPowerDomainUpdate(Context *context);
int H_ObjectCoolingZoneGet(Context *context);
int H_ObjectCoolingZoneUpdate(Context *context);
int H_ObjectRoomGet(Context *context);
int H_ObjectRoomUpdate(Context *context);
int H_ObjectRoomPlacementGet(Context *context);
int H_ObjectRoomPlacementUpdate(Context *context);
int H_ObjectPollingGet(Context *context);
int H_ObjectPollingUpdate(Context *context);
int H_ObjectSnmpGet(Context *context);
int H_ObjectSnmpUpdate(Context *context);
int H_ObjectAgentGet(Context *context);
int H_ObjectAgentUpdate(Context *context);
int H_ObjectLocationUpdate(Context *context);
int H_ObjectPhysicalPlacementUpdate(Context *context);
int H_ObjectStatusCalculationUpdate(Context *context);
