#include "ovcore-comm-package-jobs.h"

void RemoveExpiredPackageDeploymentJobs(db_handle_t *) {}
