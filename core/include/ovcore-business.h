// Business services, assets and facilities used at start-up: the tree
// load's steps of racks, rooms and power domains, and at activation the
// observation point hosts, physical links, the asset schema and traffic
// connectors.
//
// Thread-safety: start-up thread only.
#pragma once

#include "ovcore-kernel-scheduler.h"

bool LoadObservationPointHosts();
// False, with the reason logged, stops the activation.
bool LoadPhysicalLinks();
bool LoadAssetManagementSchema();
// The entries of this folder's classes in the object class registry
// (ovcore-objects-class-registry.h).
void RegisterBusinessObjectClasses();
// Registers the component "TRAFFIC" when a module offers a traffic connector.
void InitTrafficConnectors();

// Scheduled task handler "Traffic.ConfigSync".
void TrafficConfigSyncTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
