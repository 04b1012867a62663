// The test agent's web-service requests made for real against a service
// the test runs, for the agents whose option "web.fetch" is set.
#pragma once

#include "test-agent.h"

bool TestAgentFetchesWebServices(TestAgentSession &session);
// CMD_QUERY_WEB_SERVICE: the values at the asked paths of the fetched document.
void TestAgentFetchWebServiceQuery(TestAgentSession &session, OVCPMessage *request);
// CMD_WEB_SERVICE_CUSTOM_REQUEST: the fetched document with its status.
void TestAgentFetchWebServiceDocument(TestAgentSession &session, OVCPMessage *request);
