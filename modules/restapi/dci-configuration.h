// The data collection configuration of one object, a data collection
// target or a template: its items and tables listed, read, created,
// changed and deleted.
#pragma once

#include "restapi.h"

int H_DataCollectionConfigurationList(Context *context);
int H_DataCollectionConfigurationCreate(Context *context);
int H_DataCollectionConfigurationGet(Context *context);
int H_DataCollectionConfigurationUpdate(Context *context);
int H_DataCollectionConfigurationDelete(Context *context);
