#include "ovcore-sessions.h"

bool InitRestAPI()
{
   return true;
}

void StartRestAPIServer() {}

void ActivateRestAPI() {}

void ShutdownRestAPI() {}
