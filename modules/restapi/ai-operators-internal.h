// What the AI operator routes share: the right every operator and check
// route asks for, and the answers to the operator store's result codes.
#pragma once

#include "restapi.h"

#include <ovstring.h>

#include <cstdint>
#include <string>

// ":operator-id", 0 when it is no number (which no operator has).
uint32_t GetOperatorId(Context *context);

// The right every operator and check route asks for.
bool HoldsAIOperatorRight(Context *context);
// A change refused for want of it: the failed "SYSCFG" record with the
// refusal's text, and 403 without body.
int RefuseAIOperatorChange(Context *context, const String &refusal);

// The error body and status of an operator result code.
int AIOperatorErrorResponse(Context *context, uint32_t rcc);
// Of a standing check result code, with the store's explanation.
int AIOperatorCheckErrorResponse(Context *context, uint32_t rcc, const std::string &errorText);
