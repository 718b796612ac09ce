/*
 * Places a model. Init copies the model named by parameter 0 and keeps parameter 1 in owner; Clone
 * carries owner across with the prototype fields.
 */
#include "game/CPSimpleObject.h"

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
    CopyModel(Param(parameters, 0));
    owner = Param(parameters, 1);
    return CPWeaponObject::Init(parameters);
}
