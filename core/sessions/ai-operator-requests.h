// AI operator requests: holders of the AI operator right list, create,
// change, reset and delete operators and their standing checks and read
// their instruction history; any user may review an observation of an
// object it can read. The handlers turn message fields into the JSON
// documents the operator services take, and audit.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetAiOperators(ClientSession &session, const OVCPMessage &request);
void HandleModifyAiOperator(ClientSession &session, const OVCPMessage &request);
void HandleDeleteAiOperator(ClientSession &session, const OVCPMessage &request);
void HandleResetAiOperator(ClientSession &session, const OVCPMessage &request);
void HandleSetAiObservationState(ClientSession &session, const OVCPMessage &request);
void HandleGetAiOperatorChecks(ClientSession &session, const OVCPMessage &request);
void HandleModifyAiOperatorCheck(ClientSession &session, const OVCPMessage &request);
void HandleDeleteAiOperatorCheck(ClientSession &session, const OVCPMessage &request);
void HandleGetAiOperatorInstructionsHistory(ClientSession &session, const OVCPMessage &request);
