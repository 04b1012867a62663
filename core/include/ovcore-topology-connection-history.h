// The client's query of the connection history: where MAC addresses were
// connected to switch ports and when, as the rows of connection_history
// (newest first) that the query's filters select.
//
// Thread-safety: any thread; one pooled connection per call.
#pragma once

class OVCPMessage;

// Filters, each when present and not zero: VID_MAC_ADDR (an address with a
// non-zero byte), VID_OBJECT_ID (switch or owning node), VID_INTERFACE_ID,
// VID_TIME_FROM and VID_TIME_TO; at most VID_MAX_RECORDS rows (1 to 1000,
// otherwise 1000). Sets VID_RCC: RCC_DB_FAILURE when the query fails.
void GetConnectionHistory(const OVCPMessage &request, OVCPMessage *response);
