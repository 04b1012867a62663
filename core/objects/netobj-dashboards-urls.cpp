// The dashboards associated with an object and the URLs attached to it.
#include "ovcore-objects-netobj.h"

#include <jansson.h>

bool NetObj::addDashboard(uint32_t dashboardId)
{
   LockGuard lock(m_mutex);
   if (m_dashboards.contains(dashboardId))
      return false;
   m_dashboards.add(dashboardId);
   setModified(CHANGE_DASHBOARDS);
   return true;
}

bool NetObj::removeDashboard(uint32_t dashboardId)
{
   LockGuard lock(m_mutex);
   int index = m_dashboards.indexOf(dashboardId);
   if (index == -1)
      return false;
   m_dashboards.remove(index);
   setModified(CHANGE_DASHBOARDS);
   return true;
}

void NetObj::setDashboards(const IntegerArray<uint32_t> &dashboards)
{
   LockGuard lock(m_mutex);
   m_dashboards.clear();
   m_dashboards.addAll(dashboards);
   setModified(CHANGE_DASHBOARDS);
}

json_t *NetObj::getURLsAsJson() const
{
   LockGuard lock(m_mutex);
   json_t *urls = json_array();
   for (int i = 0; i < m_urls.size(); i++)
      json_array_append_new(urls, m_urls.get(i)->toJson());
   return urls;
}

uint32_t NetObj::addURL(const char *url, const char *description)
{
   LockGuard lock(m_mutex);
   uint32_t highestId = 0;
   for (int i = 0; i < m_urls.size(); i++)
      highestId = std::max(highestId, m_urls.get(i)->getId());
   uint32_t id = highestId + 1;
   m_urls.add(new ObjectUrl(id, url, description));
   setModified(CHANGE_URLS);
   return id;
}

static int IndexOfObjectUrl(const ObjectArray<ObjectUrl> &urls, uint32_t id)
{
   for (int i = 0; i < urls.size(); i++)
      if (urls.get(i)->getId() == id)
         return i;
   return -1;
}

bool NetObj::updateURL(uint32_t id, const char *url, const char *description)
{
   LockGuard lock(m_mutex);
   int index = IndexOfObjectUrl(m_urls, id);
   if (index == -1)
      return false;
   m_urls.set(index, new ObjectUrl(id, url, description));
   setModified(CHANGE_URLS);
   return true;
}

bool NetObj::deleteURL(uint32_t id)
{
   LockGuard lock(m_mutex);
   int index = IndexOfObjectUrl(m_urls, id);
   if (index == -1)
      return false;
   m_urls.remove(index);
   setModified(CHANGE_URLS);
   return true;
}
