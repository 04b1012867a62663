// The traffic connectors the loaded modules offer, with the credential
// fields each asks for, as the core lists them.
#include "device-access-registries.h"
#include "result-answers.h"

#include <ovcore-business-traffic-connector.h>

int H_TrafficConnectors(Context *context)
{
   return AnswerWithDocument(context, GetTrafficConnectorsAsJson(), 200);
}
