// Start-up and shutdown of the web API server, which is not built yet.
#include "ovcore-sessions.h"

bool InitRestAPI()
{
   return true;
}

void StartRestAPIServer() {}

void ActivateRestAPI() {}

void ShutdownRestAPI() {}
