// The callbacks through which the HTTP library hands web API requests to
// the route handlers.
#pragma once

#include <microhttpd.h>

MHD_Result AccessHandlerCallback(void *cls, MHD_Connection *connection, const char *url, const char *method, const char *version,
                                 const char *uploadData, size_t *uploadDataSize, void **requestContext);
void RequestCompletedCallback(void *cls, MHD_Connection *connection, void **requestContext, MHD_RequestTerminationCode code);
