// What a business service went through over a period: its tickets and its
// uptime, read from business_service_tickets and business_service_downtime.
// Times are seconds since 1970.
//
// Thread-safety: each call reads on a pooled connection of its own.
#pragma once

#include <cstdint>

class OVCPMessage;
typedef struct json_t json_t;

// The latest time a period may name: the stored times are 32-bit.
constexpr uint64_t LATEST_SERVICE_HISTORY_TIME = UINT64_C(2147483647);

// The share of [from, to] in which the service was not failed, in percent
// with two decimals; 100 for an empty period, -1 when the query fails.
double GetServiceUptime(uint32_t serviceId, uint64_t from, uint64_t to);

// The service's tickets open at some time in [from, to], 10 fields apart
// from VID_LIST_BASE, their number in VID_TICKET_COUNT; nothing at all when
// the query fails.
void GetServiceTicketsIntoMessage(uint32_t serviceId, uint64_t from, uint64_t to, OVCPMessage *msg);

// The same tickets as a new JSON array, newest first: "id", "serviceId",
// "checkId", "creationTime" and "closureTime" (ISO 8601, null when 0),
// "reason", "checkDescription"; null when the query fails.
json_t *GetServiceTicketsAsJson(uint32_t serviceId, uint64_t from, uint64_t to);
