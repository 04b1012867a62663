// The one table by which the forwarder and template handlers answer the
// result codes of the core's forwarder and template changes.
#pragma once

#include "restapi.h"

#include <cstdint>

// The operation kinds of the answer table.
constexpr uint32_t FORWARDER_OPERATION = 0x1;
constexpr uint32_t TEMPLATE_OPERATION = 0x2;

int AnswerPipelineResult(Context *context, uint32_t operation, uint32_t rcc);
