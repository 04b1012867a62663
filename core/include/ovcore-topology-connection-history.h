// The client's query of the connection history: where MAC addresses were
// connected to switch ports and when, as the rows of connection_history
// (newest first) that the query's filters select.
//
// Thread-safety: any thread; one pooled connection per call.
#pragma once

#include <ovdb.h>

#include <cstdint>
#include <string>

class OVCPMessage;

// What selects rows, each filter applied when not empty or zero; values are
// bound, never written into the query.
struct ConnectionHistoryFilter
{
   std::wstring macAddress; // flat notation, as stored
   uint32_t switchOrNodeId = 0;
   uint32_t switchId = 0;
   uint32_t interfaceId = 0;
   int64_t timeFrom = 0; // seconds since 1970, inclusive
   int64_t timeTo = 0;
   uint32_t limit = 1000; // rows at most, not zero
};

// The rows newest first, columns record_id, event_timestamp (seconds),
// mac_address, ip_address, node_id, switch_id, interface_id, vlan_id,
// event_type, old_switch_id, old_interface_id; null when the query fails.
db_result_t *SelectConnectionHistory(db_handle_t *hdb, const ConnectionHistoryFilter &filter);

// Filters, each when present and not zero: VID_MAC_ADDR (an address with a
// non-zero byte), VID_OBJECT_ID (switch or owning node), VID_INTERFACE_ID,
// VID_TIME_FROM and VID_TIME_TO; at most VID_MAX_RECORDS rows (1 to 1000,
// otherwise 1000). Sets VID_RCC: RCC_DB_FAILURE when the query fails.
void GetConnectionHistory(const OVCPMessage &request, OVCPMessage *response);
