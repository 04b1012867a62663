// The zones' choice of an object's proxy, installed for data collection
// (ovcore-datacoll-zone-proxy.h).
#pragma once

void InstallZoneProxySelector();
