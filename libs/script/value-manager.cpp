// Value and identifier pools of a virtual machine or compiled program.
#include "ovsl-value-manager.h"

OVSL_ValueManager::OVSL_ValueManager(size_t valueBlockSize, size_t identifierBlockSize)
    : m_values(valueBlockSize), m_identifiers(identifierBlockSize), m_liveValues(0)
{
}

OVSL_ValueManager::~OVSL_ValueManager() = default;

uint64_t OVSL_ValueManager::getMemoryUsage() const
{
   return m_values.getMemoryUsage() + m_identifiers.getMemoryUsage();
}
