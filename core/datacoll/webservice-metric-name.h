// The parts of a web service metric name: "definition(arguments):path".
// The path begins after the first colon outside parentheses and quotes; the
// optional argument list is split at commas, where an argument in double
// quotes keeps commas, parentheses and blanks and takes the escapes \n, \t,
// \r and \<any character>.
#pragma once

#include <ovstring.h>
#include <ovstrlist.h>

enum class WebServiceNameError
{
   NONE,
   MISSING_PATH,
   BAD_ARGUMENT_LIST
};

struct WebServiceMetricName
{
   String definition;
   StringList arguments;
   String path;
};

// At most 1023 characters of the name are read.
WebServiceNameError ParseWebServiceMetricName(const wchar_t *name, WebServiceMetricName *parts);
