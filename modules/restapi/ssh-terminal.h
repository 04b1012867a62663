// The route that opens an SSH terminal to a node through the agent of its
// SSH proxy and hands the client a one-time token for the terminal's
// WebSocket ("v1/ssh-terminal/:token").
#pragma once

#include "restapi.h"

int H_ObjectSshTerminalCreate(Context *context);
