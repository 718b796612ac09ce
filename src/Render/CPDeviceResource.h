#pragma once
#include <list>

// Base part of every object holding resources that a device reset destroys.
// Each registers in one list and is told, in registration order, when the
// device is lost and when it has been reset.
class CPDeviceResource {
public:
    CPDeviceResource();
    virtual ~CPDeviceResource();
    CPDeviceResource(const CPDeviceResource&) = delete;
    CPDeviceResource& operator=(const CPDeviceResource&) = delete;

    virtual void OnLostDevice() = 0;
    virtual void OnResetDevice() = 0;

private:
    std::list<CPDeviceResource*>::iterator m_position;
};

extern std::list<CPDeviceResource*> g_deviceResources;

void LoseDeviceResources();
void RestoreDeviceResources();
