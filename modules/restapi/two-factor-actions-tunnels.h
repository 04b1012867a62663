// Two-factor authentication methods and each user's own bindings to them,
// the server actions the event processing policy runs, and the agent
// tunnels a privileged user binds to nodes. The core owns every registry;
// the handlers check rights and input and answer the core's result codes.
#pragma once

#include "restapi.h"

#include <ovstring.h>

// ":method-name" as given; empty when the route gave none.
String TwoFactorMethodName(Context *context);

int H_TwoFactorDriverList(Context *context);
int H_TwoFactorMethodList(Context *context);
int H_TwoFactorMethodCreate(Context *context);
int H_TwoFactorMethodDetails(Context *context);
int H_TwoFactorMethodUpdate(Context *context);
int H_TwoFactorMethodDelete(Context *context);

int H_UserTwoFactorBindingList(Context *context);
int H_UserTwoFactorBindingUpdate(Context *context);
int H_UserTwoFactorBindingDelete(Context *context);

int H_ServerActionList(Context *context);
int H_ServerActionCreate(Context *context);
int H_ServerActionDetails(Context *context);
int H_ServerActionUpdate(Context *context);
int H_ServerActionDelete(Context *context);

int H_AgentTunnelList(Context *context);
int H_AgentTunnelBind(Context *context);
int H_ObjectUnbindAgentTunnel(Context *context);
