#include "Render/CPDeviceResource.h"

#include <iterator>

std::list<CPDeviceResource*> g_deviceResources;

CPDeviceResource::CPDeviceResource()
{
    m_position = g_deviceResources.insert(g_deviceResources.end(), this);
}

CPDeviceResource::~CPDeviceResource()
{
    g_deviceResources.erase(m_position);
}

namespace {
// The next entry is taken before the call, so a resource may unregister
// itself while it is told.
template <class F>
void Broadcast(F f)
{
    for (auto it = g_deviceResources.begin(); it != g_deviceResources.end();) {
        CPDeviceResource* r = *it++;
        f(r);
    }
}
}  // namespace

void LoseDeviceResources()
{
    Broadcast([](CPDeviceResource* r) { r->OnLostDevice(); });
}

void RestoreDeviceResources()
{
    Broadcast([](CPDeviceResource* r) { r->OnResetDevice(); });
}
