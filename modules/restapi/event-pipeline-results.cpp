// The answers of the core's result codes for event forwarder and event
// template changes.
#include "event-pipeline-results.h"

#include "result-answers.h"

#include <ovrcc.h>

namespace
{
// The forwarder registry names a forwarder that is gone by the time of the
// change with the code that, for templates, means a name that may not be
// used.
const ResultAnswer PIPELINE_RESULTS[] = {
    {RCC_INVALID_OBJECT_NAME, FORWARDER_OPERATION, 404, nullptr},
    {RCC_INVALID_OBJECT_NAME, TEMPLATE_OPERATION, 400, "Invalid event name"},
    {RCC_EVENT_CODE_NOT_FOUND, TEMPLATE_OPERATION, 404, nullptr},
    {RCC_EVENT_NAME_EXISTS, TEMPLATE_OPERATION, 409, "Event with this name already exists"},
};
} // namespace

int AnswerPipelineResult(Context *context, uint32_t operation, uint32_t rcc)
{
   return AnswerResult(context, PIPELINE_RESULTS, operation, rcc);
}
