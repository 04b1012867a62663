// The changes of major 41's last steps that steps of major 42 repeat for
// databases that left major 41 before them (defined in major-41.cpp). Each
// is a list of guarded statements of the calling step, which records its
// own version.
#pragma once

// The discovery thread pool's default sizes become 8 and 64.
bool RaiseDiscoveryThreadPoolDefaults();
// The business service history is kept 90 days by default, and where it was kept 1 day.
bool RaiseBusinessServiceHistoryRetention();
// The raw data flush interval in seconds, its attributes set even where it was there.
bool SetRawDataFlushIntervalInSeconds();
