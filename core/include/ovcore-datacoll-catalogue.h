// The parts of a metric catalogue (agent or device driver metrics, tables
// and lists) as a client's reply carries them, whoever gathered them: one
// node's catalogue or the union of every node's
// (ovcore-nodes-metric-catalogue.h).
//
// Thread-safety: any thread; the definitions are read, not kept.
#pragma once

#include <ovarray.h>
#include <ovsrv-agent-catalogue.h>

#include <cstdint>

class OVCPMessage;

// The parts a reply of metrics and tables carries.
#define CATALOGUE_METRICS 0x0001
#define CATALOGUE_TABLES 0x0002

// One part of a catalogue in the fields of a client's reply: its count,
// then the definitions from the part's list base; null sends count 0.
void WriteMetricDefinitions(OVCPMessage *msg, const ObjectArray<AgentParameterDefinition> *parameters);
void WriteTableDefinitions(OVCPMessage *msg, const ObjectArray<AgentTableDefinition> *tables);
void WriteListDefinitions(OVCPMessage *msg, const ObjectArray<AgentListDefinition> *lists);

// The type of the node's item (1 single value, 2 table); 1 when the node or
// the item does not exist.
int GetDCObjectType(uint32_t nodeId, uint32_t dciId);
