// The catalogue of metrics, tables and lists the node's agent and device
// driver can read, kept from the last read and written for clients.
#include "ovcore-datacoll-catalogue.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "node-agent-link-internal.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>

// Keeps the metric, list and table definitions last read for a node and hands them to readers.
// readAgentCatalogue() asks the agent, then passes the three new arrays to setAgentCatalogue(),
// which swaps them in under the node's mutex. Readers either borrow a raw array between an open
// call and its close, or have the definitions written into a message while the same mutex is held.
// Holding it keeps a replacement from freeing an array that is still being read.
#define DEBUG_TAG L"dc.agent"

// The catalogue of what the node's agent (origin 1) or device driver
// (origin 10) can read. Each open takes the node's mutex and leaves it
// held, also when it answers null (no catalogue, or another origin);
// the matching close releases it.
ObjectArray<AgentParameterDefinition> *Node::openParamList(int origin)
{
   m_mutex.lock();
   if (origin == DCI_ORIGIN_AGENT)
      return m_catalogue.agentParameters.get();
   if (origin == DCI_ORIGIN_DEVICE_DRIVER)
      return m_catalogue.driverParameters.get();
   return nullptr;
}

// The array from openParamList() must not be touched after this call, since setAgentCatalogue()
// may then free it. The thread that opened the list has to close it, even if it got null.
void Node::closeParamList()
{
   m_mutex.unlock();
}

ObjectArray<AgentTableDefinition> *Node::openTableList()
{
   m_mutex.lock();
   return m_catalogue.agentTables.get();
}

void Node::closeTableList()
{
   m_mutex.unlock();
}

ObjectArray<AgentListDefinition> *Node::openListList()
{
   m_mutex.lock();
   return m_catalogue.agentLists.get();
}

void Node::closeListList()
{
   m_mutex.unlock();
}

void Node::writeParamListToMessage(OVCPMessage *msg, int origin, uint16_t flags)
{
   LockGuard guard(m_mutex);
   ObjectArray<AgentParameterDefinition> *parameters = nullptr;
   if (flags & CATALOGUE_METRICS)
      parameters = (origin == DCI_ORIGIN_AGENT) ? m_catalogue.agentParameters.get() : (origin == DCI_ORIGIN_DEVICE_DRIVER) ? m_catalogue.driverParameters.get() : nullptr;
   if (parameters != nullptr)
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node[%ls]::writeParamListToMessage(): sending %d parameters (origin=%d)", getName(), parameters->size(),
                      origin);
   else
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node[%ls]::writeParamListToMessage(): parameter list is missing (origin=%d)", getName(), origin);
   // The writer is also called with a null array: when CATALOGUE_METRICS is not set, for another
   // origin, or when nothing has been stored.
   WriteMetricDefinitions(msg, parameters);

   // Tables exist only for the agent. With both flags set and origin 10, the driver's metrics go
   // out together with a null table list.
   ObjectArray<AgentTableDefinition> *tables = ((flags & CATALOGUE_TABLES) && (origin == DCI_ORIGIN_AGENT)) ? m_catalogue.agentTables.get() : nullptr;
   if (tables != nullptr)
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node[%ls]::writeParamListToMessage(): sending %d tables (origin=%d)", getName(), tables->size(), origin);
   else
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node[%ls]::writeParamListToMessage(): table list is missing (origin=%d)", getName(), origin);
   WriteTableDefinitions(msg, tables);
}

void Node::writeListListToMessage(OVCPMessage *msg)
{
   LockGuard guard(m_mutex);
   if (m_catalogue.agentLists != nullptr)
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node[%ls]::writeListListToMessage(): sending %d lists", getName(), m_catalogue.agentLists->size());
   else
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node[%ls]::writeListListToMessage(): list is missing", getName());
   WriteListDefinitions(msg, m_catalogue.agentLists.get());
}

// Takes ownership of the three arrays and frees the ones they replace; a null argument leaves that
// list without a catalogue. One lock covers all three, so no reader holding the mutex sees new
// metrics beside old tables.
void Node::setAgentCatalogue(ObjectArray<AgentParameterDefinition> *parameters, ObjectArray<AgentListDefinition> *lists,
                             ObjectArray<AgentTableDefinition> *tables)
{
   LockGuard guard(m_mutex);
   m_catalogue.agentParameters.reset(parameters);
   m_catalogue.agentLists.reset(lists);
   m_catalogue.agentTables.reset(tables);
}

uint32_t Node::readAgentCatalogue()
{
   ObjectArray<AgentParameterDefinition> *parameters = nullptr;
   ObjectArray<AgentListDefinition> *lists = nullptr;
   ObjectArray<AgentTableDefinition> *tables = nullptr;
   uint32_t rcc = NodeAgentLinkSteps::requestFromAgent(*this, [&](AgentConnection &connection)
                                                       { return connection.getSupportedParameters(&parameters, &lists, &tables); });
   // A failed request returns before anything is stored, so the catalogue from the last good read
   // stays in use.
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(L"poll.conf", 5, L"ConfPoll(%ls): AgentConnection::getSupportedParameters() failed: rcc=%u", getName(), rcc);
      return rcc;
   }
   setAgentCatalogue(parameters, lists, tables);
   return ERR_SUCCESS;
}
