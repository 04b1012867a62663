// The handlers of the server's small registries: mapping tables,
// notification channels and their drivers, object categories, geo areas,
// and the search of where a hardware address is seen.
#pragma once

#include "restapi.h"

int H_MappingTableList(Context *context);
int H_MappingTableCreate(Context *context);
int H_MappingTableDetails(Context *context);
int H_MappingTableUpdate(Context *context);
int H_MappingTableDelete(Context *context);

int H_NotificationChannelList(Context *context);
int H_NotificationChannelCreate(Context *context);
int H_NotificationChannelDetails(Context *context);
int H_NotificationChannelUpdate(Context *context);
int H_NotificationChannelDelete(Context *context);
int H_NotificationChannelRename(Context *context);
int H_NotificationChannelClearQueue(Context *context);
int H_NotificationChannelSend(Context *context);
int H_NotificationDriverList(Context *context);

int H_ObjectCategoryList(Context *context);
int H_ObjectCategoryCreate(Context *context);
int H_ObjectCategoryDetails(Context *context);
int H_ObjectCategoryUpdate(Context *context);
int H_ObjectCategoryDelete(Context *context);

int H_GeoAreaList(Context *context);
int H_GeoAreaCreate(Context *context);
int H_GeoAreaDetails(Context *context);
int H_GeoAreaUpdate(Context *context);
int H_GeoAreaDelete(Context *context);

int H_FindMacAddress(Context *context);
