// Raw TCP streams through a proxy node's agent for web clients: to any
// address and port, and to a node's VNC server for remote control. Each
// answers a one-time token that the client's WebSocket redeems.
#pragma once

#include "restapi.h"

int H_TcpProxyCreate(Context *context);
int H_ObjectRemoteControl(Context *context);
