// What the script requests of a session share: the request's texts and the
// last message of a run, which the run's reply message carries.
#pragma once

#include <ovstring.h>

#include <cstdint>

class OVCPMessage;
class OVSL_Value;
class OVSL_VM;

// The text of the field; empty when the request has none.
String ScriptRequestText(const OVCPMessage &request, uint32_t fieldId);
// The finished text with the result, "(null)" for none.
void SetScriptFinishedText(OVCPMessage *msg, OVSL_Value *result);
// The run's error text and RCC_SCRIPT_EXECUTION_ERROR, ending the sequence.
void SetScriptExecutionError(OVCPMessage *msg, const OVSL_VM &vm);
