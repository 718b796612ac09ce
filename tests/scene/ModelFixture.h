#pragma once
#include <string>
#include <vector>

#include "MeshWriter.h"
#include "Render/FrameFixture.h"
#include "scene/CPModelLoader.h"

// The renderer and a model loader in a scratch folder with the demo
// effects; models are written into Data/Meshes by the tests.
class ModelFixture : public FrameFixture {
protected:
    void SetUp() override
    {
        for (const char* name : {"holey.fx", "holey_shadow.fx", "holey_tree.fx", "glow.fx"})
            m_dir.Write(std::string("Data/Effects/") + name, SourceFile(std::string("data/Effects/") + name));
        FrameFixture::SetUp();
        m_loader = new CPModelLoader();
    }
    void TearDown() override
    {
        delete m_loader;
        FrameFixture::TearDown();
    }

    void WriteModel(const std::string& name, const std::string& rdf, const std::string& meshFile,
                    const std::vector<std::uint8_t>& mesh)
    {
        m_dir.Write("Data/Meshes/" + name, rdf);
        if (!meshFile.empty()) m_dir.Write("Data/Meshes/" + meshFile, mesh);
    }
    CPPtr<CPGameObject> Load(const std::string& name, int base = 20)
    {
        CPPtr<CPGameObject> model;
        m_loader->LoadModel(model, name, base);
        return model;
    }

    CPModelLoader* m_loader = nullptr;
};

// A node holding one quad of two triangles in the xy plane.
inline meshgen::Node QuadNode(const std::string& name, float x = 0, float y = 0, float size = 1)
{
    meshgen::Node node;
    node.name = name;
    meshgen::AddQuad(node, {x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0});
    return node;
}
