// Dashboards: a dashboard is a grid of elements (charts, maps, tables) that
// clients draw; a dashboard template makes dashboards for the objects it
// binds; dashboard groups are the folders of the dashboard tree.
//
// So far only their names; they have no elements yet, nothing of their own
// is stored and the tree load does not bring them back yet.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-netobj.h"

class Dashboard : public NetObj
{
 public:
   explicit Dashboard(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_DASHBOARD; }
};

class DashboardTemplate : public NetObj
{
 public:
   explicit DashboardTemplate(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_DASHBOARDTEMPLATE; }
};

class DashboardGroup : public NetObj
{
 public:
   explicit DashboardGroup(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_DASHBOARDGROUP; }
};
