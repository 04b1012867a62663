#include "ovcore-localadmin.h"

void LocalAdminListenerThread() {}
