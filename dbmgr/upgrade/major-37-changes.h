// The changes that steps of major 37 make and steps of major 40 repeat for
// databases created at 40 that never passed through 37. Each is a list of
// guarded statements of the calling step, which records its own version.
#pragma once

// The events of nodes that cluster rules add or remove.
bool AddClusterAutoAddEvents();
// The retention time of instances under its new name, 7 days where it was 0.
bool MoveInstanceRetentionTime();
bool Add8021xStatusPollSetting();
// Container auto-binding and template auto-apply of clusters, access points, mobile devices and sensors.
bool AddAutoBindSettings();
bool AddSshPort();
bool AddUserContactDetails();
