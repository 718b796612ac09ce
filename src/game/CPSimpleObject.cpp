#include "game/CPSimpleObject.h"

#include "scene/CPModelLoader.h"

CPPtr<CPWeaponObject> CPSimpleObject::Clone()
{
    CPPtr<CPSimpleObject> copy = new CPSimpleObject(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->owner = owner;
    return copy;
}

bool CPSimpleObject::Init(const std::vector<std::string>& parameters)
{
    if (g_modelLoader) {
        CPPtr<CPGameObject> model;
        g_modelLoader->LoadModel(model, Param(parameters, 0), 20);
        if (model) CopyFrom(model);
    }
    owner = Param(parameters, 1);
    return CPWeaponObject::Init(parameters);
}
