#pragma once
#include "core/CPManagedObject.h"
#include "platform/math/MathTypes.h"

// A bare pair of view and projection matrices, row-major; the renderer
// draws a layer with them.
class CPBaseCamera : public CPManagedObject {
public:
    std::uint32_t GetObjectSize() override { return 148; }
    std::string GetTypeName() override { return "CPBaseCamera"; }

    void SetViewMatrix(const plat::Matrix& m) { m_view = m; }
    const plat::Matrix& GetViewMatrix() const { return m_view; }
    const plat::Matrix& GetProjectionMatrix() const { return m_projection; }

protected:
    plat::Matrix m_view;
    plat::Matrix m_projection;
};
