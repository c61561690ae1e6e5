#pragma once
// Saves the device's world, view and projection matrices and puts them back
// when the scope ends (view first, since setting it resets the world matrix).

#include "Runtime/GfxDevice/GfxDevice.h"

class DeviceMVPMatricesState
{
public:
    DeviceMVPMatricesState()
    {
        if (g_GfxDevice == nullptr)
            return;
        m_View = g_GfxDevice->GetViewMatrix();
        m_World = g_GfxDevice->GetWorldMatrix();
        m_Projection = g_GfxDevice->GetProjectionMatrix();
    }
    ~DeviceMVPMatricesState()
    {
        if (g_GfxDevice == nullptr)
            return;
        g_GfxDevice->SetViewMatrix(m_View);
        g_GfxDevice->SetWorldMatrix(m_World);
        g_GfxDevice->SetProjectionMatrix(m_Projection);
    }
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
