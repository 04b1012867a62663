// What the notification channel tests share: the drivers of the test
// library folder and the stored channels loaded once per process, the
// server's own object as the source of the events the channels raise, the
// posted events and the waits between attempts seen instead of slept, and
// the calls the test drivers recorded.
#pragma once

#include "notification-channel.h"

#include <ovcore-events.h>

#include <ovcore-events-builder.h>

#include <functional>
#include <string>
#include <vector>

constexpr uint32_t SERVER_NODE_ID = 4200;

// Once per process; later calls do nothing.
void StartNotificationSubsystem();

// The symbol of a driver library (file name in "ncdrv") the loader holds, or null.
void *DriverSymbol(const char *library, const char *symbol);

// Calls of every channel of the driver library (file name in "ncdrv") as
// "channel|recipient|subject|body|markdown", in call order.
std::vector<std::string> DriverCalls(const char *library = "test.ncd");
void ClearDriverCalls(const char *library = "test.ncd");
std::vector<std::string> CallsOfChannel(const std::string &channel, const char *library = "test.ncd");

std::vector<PostedEvent> PostedEvents(uint32_t code);
void ClearPostedEvents();
// The parameter's value in the event, "<none>" without it.
std::wstring EventParameter(const PostedEvent &event, const wchar_t *name);

std::vector<uint32_t> RetryWaits();
void ClearRetryWaits();
// While held the waits between attempts block, so the worker stalls.
void HoldRetryWaits(bool hold);

// Polls until the condition holds; false after 20 seconds.
bool WaitFor(const std::function<bool()> &condition);
// Waits until the channel has finished with count messages and their rows
// are written.
bool WaitForLogRows(const wchar_t *channel, int count);
int LogRows(const wchar_t *channel, const wchar_t *condition = nullptr);

// A standalone channel of the test driver; fails the test when it cannot be
// saved.
void CreateTestChannel(const wchar_t *name, const char *configuration, const wchar_t *driver = L"TEST");
void Send(const wchar_t *channel, const wchar_t *recipients, const wchar_t *subject = L"subject", const wchar_t *body = L"body");
