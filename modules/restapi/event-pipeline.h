// The web API around the server's event pipeline: event forwarders (named
// driver instances that pass events on to other systems) and their drivers,
// event templates (what gives an event code its name, severity and
// message), and events posted by web clients.
#pragma once

#include "restapi.h"

int H_EventForwarderList(Context *context);
int H_EventForwarderCreate(Context *context);
int H_EventForwarderDetails(Context *context);
int H_EventForwarderUpdate(Context *context);
int H_EventForwarderDelete(Context *context);
int H_EventForwarderRename(Context *context);
int H_EventForwarderDriverList(Context *context);

int H_EventTemplateList(Context *context);
int H_EventTemplateCreate(Context *context);
int H_EventTemplateDetails(Context *context);
int H_EventTemplateUpdate(Context *context);
int H_EventTemplateDelete(Context *context);

int H_PostEvent(Context *context);
