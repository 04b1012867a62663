// What the business service sources share among themselves: their debug
// tag, the text fields of client messages, read whole, and the "MAIN" pool
// their background work runs on.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <functional>

class OVCPMessage;
struct db_handle_t;
struct db_result_t;
struct db_statement_t;

constexpr const wchar_t *BIZSVC_TAG = L"bizsvc";

// The field's text; empty when the message has none.
String MessageFieldText(const OVCPMessage &msg, uint32_t fieldId);

// Queues the job on the "MAIN" pool, serialized under key when one is
// given; without that pool (a tool, a test) the job runs at once.
void RunOnMainPool(const wchar_t *key, std::function<void()> job);

// Runs the select whose one parameter is the object's identifier and hands
// the result to readRows; false when the select fails.
bool SelectObjectRows(db_handle_t *hdb, uint32_t objectId, const wchar_t *query, const std::function<void(db_result_t *)> &readRows);
