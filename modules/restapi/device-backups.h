// The configuration backups of a network device node as web clients see
// them, read through the server's device backup interface, and the restore
// of a configuration to the device, which the server runs as a background
// task. The handlers keep nothing between requests.
#pragma once

#include "restapi.h"

#include <ovcore-nodes-node.h>

#include <memory>

// The node of ":object-id", or null with the status to answer: 400
// "Invalid object ID" for no identifier, 404 without body for no object,
// 400 "Object is not a node" for an object of another class.
std::shared_ptr<Node> FindNodeByPlaceholder(Context *context, int *status);

int H_DeviceConfigBackupList(Context *context);
int H_DeviceConfigBackupGet(Context *context);
int H_RestoreDeviceConfig(Context *context);
