// The webhook driver library's entry points.
#include "webhook-driver.h"

#include "ncd-http.h"


namespace
{
const NCConfigurationTemplate s_template = {true, true};
}

NCD_DEFINE_HTTP_LIBRARY("Webhook", WEBHOOK_DEBUG_TAG, &s_template, WebhookDriver::create)
