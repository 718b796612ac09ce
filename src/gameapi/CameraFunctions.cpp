/*
 * Builds one fixed perspective camera aimed at the origin from the z axis and gives it to the
 * renderer, from native code or a script.
 */
#include "gameapi/CameraFunctions.h"

#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRender.h"

namespace GameFunctions {

void SetDefaultCamera(CPRender& render)
{
    CPPtr<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    camera->SetFieldOfView(0.17453294f);
    camera->SetNear(10);
    camera->SetFar(500);
    camera->SetEye({0, 0, 120.5f});
    camera->SetTarget({0, 0, 0});
    camera->SetUp({0, -1, 0});
    camera->UpdateMatrices();
    render.SetCamera(19, camera);
}

int SetDefaultCamera(lua_State*)
{
    // Without a renderer nothing happens.
    if (CPRender* render = g_render) SetDefaultCamera(*render);
    return 0;
}

}  // namespace GameFunctions
