// The small lists an object keeps for operators, each read and changed
// through the object's own operations: custom attributes, asset
// properties, responsible users, associated dashboards, trusted objects
// and URLs.
#pragma once

#include "restapi.h"

// Custom attributes.
int H_ObjectCustomAttributeList(Context *context);
int H_ObjectCustomAttributeSet(Context *context);
int H_ObjectCustomAttributeDelete(Context *context);

// Properties of an asset.
int H_ObjectAssetPropertyList(Context *context);
int H_ObjectAssetPropertySet(Context *context);
int H_ObjectAssetPropertyDelete(Context *context);

// Responsible users with their tags.
int H_ObjectResponsibleUserList(Context *context);
int H_ObjectResponsibleUserSet(Context *context);
int H_ObjectResponsibleUserDelete(Context *context);

// The object's associated dashboards and trusted objects, each replaced
// whole by a list of identifiers.
int H_ObjectDashboardsSet(Context *context);
int H_ObjectTrustedObjectsSet(Context *context);

// URLs.
int H_ObjectUrlList(Context *context);
int H_ObjectUrlCreate(Context *context);
int H_ObjectUrlUpdate(Context *context);
int H_ObjectUrlDelete(Context *context);
