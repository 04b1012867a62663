// The statements of the alarm writer: a batch of snapshots in one
// transaction on one connection, with its journal records.
//
// Thread-safety: the writer thread only.
#pragma once

#include "ovcore-events-alarms.h"

#include <ovdb.h>

#include <string>
#include <vector>

struct RefusedAlarmWrite
{
   AlarmDbWriteRequest *request;
   // Empty for a snapshot held back behind a refused one of its alarm.
   std::wstring error;
};

class AlarmRowWriter
{
 public:
   AlarmRowWriter();
   ~AlarmRowWriter();
   AlarmRowWriter(const AlarmRowWriter &) = delete;
   AlarmRowWriter &operator=(const AlarmRowWriter &) = delete;

   // Writes the snapshots in their order and commits. A snapshot the
   // database refuses, and every later one of the same alarm, goes to
   // refused, the others are written. False when the transaction itself
   // failed: nothing of the batch is written and refused stays empty.
   bool write(const std::vector<AlarmDbWriteRequest *> &requests, std::vector<RefusedAlarmWrite> *refused);

 private:
   db_handle_t *m_hdb;
   db_statement_t *m_insert;
   db_statement_t *m_update;
   db_statement_t *m_delete;

   bool prepare();
   void forgetStatements();
   bool writeAll(const std::vector<AlarmDbWriteRequest *> &requests);
   bool writeEach(const std::vector<AlarmDbWriteRequest *> &requests, std::vector<RefusedAlarmWrite> *refused);
   bool execute(const AlarmDbWriteRequest &request, bool pipelined, wchar_t *errorText);
};
