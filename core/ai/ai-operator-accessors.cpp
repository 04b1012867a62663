// The copies of an AI operator's texts that scripts read while one of its
// runs may replace them.
#include "ai-operator-instance.h"

String AIOperatorInstance::getDescription() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   return String(m_description.c_str(), m_description.length());
}

String AIOperatorInstance::getLastExplanation() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   return String(m_lastExplanation.c_str(), m_lastExplanation.length());
}

String AIOperatorInstance::getCurrentFocus() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   return String(m_currentFocus.c_str(), m_currentFocus.length());
}

std::string AIOperatorInstance::getMemento() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   return m_memento;
}

std::string AIOperatorInstance::getModelSlot() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   return m_modelSlot;
}

std::string AIOperatorInstance::getPersonaPrompt() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   return m_personaPrompt;
}

std::string AIOperatorInstance::getScopeFilter() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   return m_scopeFilter;
}

std::string AIOperatorInstance::getWatchList() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   return m_watchList;
}
