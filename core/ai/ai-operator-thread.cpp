// The operator whose iteration runs on a thread, by which the operators'
// model functions find their operator; pool threads carry none between
// tasks.
#include "ai-operator-instance.h"

namespace
{
thread_local std::shared_ptr<AIOperatorInstance> t_currentOperator;
} // namespace

std::shared_ptr<AIOperatorInstance> GetCurrentAIOperator()
{
   return t_currentOperator;
}

void SetCurrentAIOperator(const std::shared_ptr<AIOperatorInstance> &instance)
{
   t_currentOperator = instance;
}
