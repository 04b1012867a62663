// What web clients manage next to the object model: the asset management
// schema, the uptime and checks of business services, the layout of a
// chassis and the state of a background task another request started.
#pragma once

#include "restapi.h"

// The asset management schema: anyone reads it, changes need the asset
// management right.
int H_AssetAttributeList(Context *context);
int H_AssetAttributeDetails(Context *context);
int H_AssetAttributeCreate(Context *context);
int H_AssetAttributeUpdate(Context *context);
int H_AssetAttributeDelete(Context *context);

int H_BackgroundTaskDetails(Context *context);

// Business services (and, for the checks, their prototypes).
int H_ObjectAvailability(Context *context);
int H_BusinessServiceCheckList(Context *context);
int H_BusinessServiceCheckCreate(Context *context);
int H_BusinessServiceCheckDetails(Context *context);
int H_BusinessServiceCheckUpdate(Context *context);
int H_BusinessServiceCheckDelete(Context *context);

int H_ObjectChassisLayout(Context *context);
