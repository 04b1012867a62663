// The SMTP driver library's entry points.
#include "smtp-driver.h"

#include "ncd-http.h"


namespace
{
const NCConfigurationTemplate s_template = {true, true};
}

NCD_DEFINE_HTTP_LIBRARY("SMTP", SMTP_DEBUG_TAG, &s_template, SmtpDriver::create)
