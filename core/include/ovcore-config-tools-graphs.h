// Predefined graphs that users share: chart definitions the server stores
// without reading them, each with its owner and an access list of users and
// groups (read 1, modify 2). Names are unique per flags value. Every
// operation works on the tables graphs and graph_acl; there is no copy in
// memory.
//
// Thread-safety: any thread; a save is one transaction, while its name
// check and its write are not atomic together.
#pragma once

#include <cstdint>

class OVCPMessage;

// Access bits of a graph's access list.
#define GRAPH_ACCESS_READ  0x01
#define GRAPH_ACCESS_WRITE 0x02

// Bit 0 of a graph's flags puts it in the second list (the templates).
#define GRAPH_FLAG_TEMPLATE 0x01

// RCC_SUCCESS when the user may access the graph as asked, else
// RCC_INVALID_GRAPH_ID, RCC_ACCESS_DENIED or RCC_DB_FAILURE.
uint32_t CheckGraphAccess(uint32_t graphId, uint32_t userId, uint32_t requiredAccess);
// The graphs the user may read whose template flag equals templates (only
// graph graphId when it is not 0), with their access lists, and VID_RCC.
void FillGraphListMessage(OVCPMessage *msg, uint32_t userId, bool templates, uint32_t graphId);
// Creates (VID_GRAPH_ID 0) or changes a graph; a graph of the same name and
// flags is replaced only with VID_OVERWRITE. The saved graph's id lands in
// *graphId.
uint32_t SaveGraph(const OVCPMessage &request, uint32_t userId, uint32_t *graphId);
uint32_t DeleteGraph(uint32_t graphId, uint32_t userId);
// The graph as CMD_GRAPH_UPDATE carries it to the sessions that may read
// it, with its stored owner; nothing when it cannot be read.
void FillGraphUpdateMessage(OVCPMessage *msg, uint32_t graphId);
