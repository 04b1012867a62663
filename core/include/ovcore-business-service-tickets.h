// The writes of business service tickets: a check's open and close jobs
// and the copies of a new ticket for every business service above the
// check's own. All of them run on the "MAIN" pool one after another under
// one serialization key, in the order they were queued, so a ticket's
// copies always follow its own row. A failed write is logged as an error.
//
// Thread-safety: any thread may queue.
#pragma once

#include "ovcore-business-service-check.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

// Serialization key of every ticket write.
constexpr const wchar_t *BIZSVC_TICKET_UPDATE_KEY = L"BizSvcTicketUpdate";

// Writes the ticket's row and marks its check failed with it.
void QueueTicketOpen(const std::shared_ptr<BusinessServiceTicketData> &ticketData);
// Closes the ticket and all its copies at closeTime and stores the check's
// new state without a ticket.
void QueueTicketClose(uint32_t checkId, int32_t newState, time_t closeTime, uint32_t ticketId);
// Closes, at closeTime, the open copies that the parents hold of the
// tickets of a service being deleted.
void QueueServiceTicketCopiesClose(uint32_t serviceId, time_t closeTime);
// Runs a job after every ticket write queued before it.
void QueueTicketJob(std::function<void()> job);
