// The names of event and alarm severities.
#include "ovcore-events.h"

const CodeLookupElement g_severityNames[] = {{0, L"normal"}, {1, L"warning"}, {2, L"minor"}, {3, L"major"}, {4, L"critical"}, {0, nullptr}};
