/*
 * Defines the event forwarder entry points as functions that do nothing.
 */
#include "ovcore-events.h"

void InitEventForwarders() {}

void ShutdownEventForwarders() {}

void ForwardEventToForwarder(const wchar_t *, const Event *, const wchar_t *, const std::shared_ptr<NetObj> &) {}
