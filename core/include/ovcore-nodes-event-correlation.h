// Root-cause correlation of the events of nodes and access points
// (ovcore-events-correlation.h), installed at start-up.
#pragma once

void InstallNodeEventCorrelation();
