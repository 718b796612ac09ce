/*
 * Configures a freshly built game object from the keys of its model section, in a fixed order. The
 * order runs: material from the effect and texture keys, shadow material, the drawable's material,
 * flags, damage values, a damaged-look material, a script, then vertex effects or static baking,
 * and last part animations for the whole subtree. The order matters where one step reads state
 * another changes: the shadow material follows the shadow state the object had before this
 * section's shadow key. A vertexeffect key, even one naming no known effect, keeps the object from
 * being baked. Each step needing a manager, loader or renderer global is skipped when that global
 * is null.
 */
#include "scene/ApplySection.h"

#include <algorithm>
#include <vector>

#include "files/CPFindFile.h"
#include "files/CPTokenizer.h"
#include "files/StringUtils.h"
#include "game/CPGameObject.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "scene/CPAnimatedObject.h"
#include "scene/CPModelLoader.h"
#include "scene/CPPartAnimation.h"
#include "scene/CPRenderObject.h"
#include "scene/CPSprite.h"
#include "scene/CPVertexEffect.h"
#include "script/CPScriptManager.h"

namespace {

// Null when the key is absent, so a caller can tell a missing key from an empty value.
const std::string* Key(SectionKeys& section, const char* key)
{
    return section.Find(key);
}

// An absent key and an empty value both give an empty string.
std::string KeyOrEmpty(SectionKeys& section, const char* key)
{
    const std::string* value = section.Find(key);
    return value ? *value : std::string();
}

// Parses a ';'-separated list of "keyword arguments" items and hands each effect the factory
// builds to the object's animated or mesh drawable, which then owns it.
void AddVertexEffects(CPGameObject& object, const std::string& list)
{
    CPTokenizer items(list, ";", false);
    std::string item;
    while (items.NextToken(item)) {
        // The keyword is the item's text up to its first blank (the
        // tokenizer hands the item trimmed).
        const std::size_t blank = item.find(' ');
        const std::string keyword = item.substr(0, blank);
        std::vector<std::string> arguments;
        if (blank != std::string::npos) {
            std::string rest = item.substr(blank + 1);
            Trim(rest);
            // Only the first word after the keyword holds arguments, split on commas: "wave 1,2
            // extra" gives keyword "wave" with arguments "1" and "2", and "extra" is dropped.
            rest = rest.substr(0, rest.find(' '));
            CPTokenizer fields(rest, ",", false);
            std::string field;
            while (fields.NextToken(field)) arguments.push_back(field);
        }
        CPVertexEffect* effect = CreateVertexEffect(keyword, arguments);
        // Keywords the factory does not build are skipped.
        if (!effect) continue;
        auto* part = object.GetDrawableKind() == DrawableMesh ? dynamic_cast<CPRenderObject*>(object.GetDrawable())
                                                               : nullptr;
        auto* animated = object.GetDrawableKind() == DrawableAnimated
                             ? dynamic_cast<CPAnimatedObject*>(object.GetDrawable())
                             : nullptr;
        if (animated) {
            animated->AddEffect(effect);
        } else if (part) {
            part->AddEffect(effect);
            part->SetStatic(0);
        } else {
            // With no drawable to take it, the effect is deleted here and the object's static flag
            // is left as it was.
            delete effect;
            continue;
        }
        // Its vertices change every frame: the object is not static either,
        // and the level's tree keeps it out of its static meshes.
        object.SetStatic(false);
    }
}

// Moves a mesh part whose static state is 0 into named device buffers through the renderer,
// leaving out the object named "land" and empty parts; an animated part in state 0 is only
// switched to state 2.
void Bake(CPGameObject& object, const std::string& bufferName)
{
    // An animated part draws from its animation's frame buffers.
    if (object.GetDrawableKind() == DrawableAnimated) {
        if (CPDrawable* animated = object.GetDrawable(); animated && animated->IsStatic() == 0) animated->SetStatic(2);
        return;
    }
    auto* part = object.GetDrawableKind() == DrawableMesh ? dynamic_cast<CPRenderObject*>(object.GetDrawable())
                                                           : nullptr;
    if (!part || part->IsStatic() != 0 || object.GetName() == "land") return;
    // An empty part has nothing to bake or draw.
    if (part->GetVertexCount() == 0 || part->GetIndexCount() == 0) return;
    CPRender* render = g_render;
    if (!render) return;
    // The buffers are asked for under bufferName, with the part's local vertices and indices.
    CPMeshBuffers* buffers = render->GetMeshBuffers(bufferName, part->GetLocalVertices().data(),
                                                    part->GetIndices().data(), part->GetVertexCount(),
                                                    part->GetIndexCount());
    if (!buffers) return;  // no device: the part stays dynamic and still draws
    part->Bake(bufferName, buffers);
}

// Each item "name,file": every object of the subtree named like a part of
// the file gets that part's animation under the name.
void AddPartAnimations(const CPPtr<CPGameObject>& object, const std::string& list)
{
    if (!g_modelLoader) return;
    std::vector<CPPtr<CPGameObject>> objects;
    // The subtree is collected once; each "name,file" item then loads the file's part animations
    // and attaches each one to every collected object whose name matches a part.
    object->CollectObjects(objects);
    for (const AnimationItem& item : SplitAnimationList(list)) {
        PartAnimationTable table(100);
        g_modelLoader->LoadPartAnimations(item.file, table);
        for (const CPPtr<CPGameObject>& candidate : objects) {
            const CPPtr<CPPartAnimation>* animation = table.Find(candidate->GetName());
            // Objects with no matching part, or whose entry is empty, are left alone.
            if (!animation || !*animation) continue;
            (*animation)->SetTarget(candidate.Get());
            candidate->AddAnimation(item.name, *animation);
        }
    }
}

}  // namespace

void ApplySection(CPPtr<CPGameObject> object, SectionKeys& section, std::int32_t materialTypeBase,
                  const std::string& bufferName)
{
    // A null object leaves the section unapplied.
    if (!object) return;

    // 1. Material.
    const std::string effectFile = KeyOrEmpty(section, "effectfile");
    const std::string texture1 = KeyOrEmpty(section, "texturefile1");
    // texturefile1 always fills the first slot, even when absent; the others follow in order and
    // stop at the first missing key, so texturefile3 without texturefile2 is ignored.
    std::vector<std::string> textures{texture1};
    for (const char* key : {"texturefile2", "texturefile3", "texturefile4"}) {
        const std::string* texture = Key(section, key);
        if (!texture) break;
        textures.push_back(*texture);
    }
    // The section's type is an offset from the caller's base.
    const std::int32_t type = materialTypeBase + ParseInt(KeyOrEmpty(section, "type"));
    CPPtr<CPMaterial> material;
    // Without a material manager the material stays empty and is still handed to the drawable
    // below.
    if (g_materialManager) material = g_materialManager->GetMaterial(type, effectFile, textures);

    // 2. Shadow material, before the section's own shadow key.
    if (object->HasShadow()) {
        CPPtr<CPMaterial> shadow;
        // The two holey effects get a matching shadow effect on the same textures; any other
        // effect gets the renderer's shadow material, and with neither global the shadow material
        // is set empty.
        if ((effectFile == "holey.fx" || effectFile == "holey_tree.fx") && g_materialManager)
            shadow = g_materialManager->GetMaterial(16, "holey_shadow.fx", textures);
        else if (CPRender* render = g_render)
            shadow = render->GetShadowMaterial();
        object->SetShadowMaterial(shadow);
    }

    // 3. Drawable material.
    switch (object->GetDrawableKind()) {
    case DrawableMesh:
        if (auto* part = dynamic_cast<CPRenderObject*>(object->GetDrawable())) part->SetMaterial(material);
        break;
    case DrawableAnimated:
        if (auto* animated = dynamic_cast<CPAnimatedObject*>(object->GetDrawable())) animated->SetMaterial(material);
        break;
    case DrawableSprite:
        if (auto* sprite = dynamic_cast<CPSprite*>(object->GetDrawable())) sprite->SetMaterial(material);
        break;
    default:
        break;
    }

    // 4. Flags.
    if (const std::string* v = Key(section, "visible")) object->SetVisible(ParseInt(*v) != 0);
    if (const std::string* v = Key(section, "shadow")) object->SetShadow(ParseInt(*v) != 0);
    if (const std::string* v = Key(section, "param")) object->param = *v;
    if (const std::string* v = Key(section, "collision")) object->SetCollision(ParseInt(*v) != 0);

    // 5. Destructible structures.
    if (const std::string* v = Key(section, "flametype")) {
        // The value sets health and reward as it stands and is capped at 3 for the flame index and
        // class: flametype 5 gives health 5, reward 5, index 3 and class 3.
        const int value = ParseInt(*v);
        object->health = static_cast<float>(value);
        object->reward = static_cast<float>(value);
        object->flameIndex = std::min(value, 3);
        object->objectClass = std::min(value, 3);
    }

    // 6. Damaged look: only a loose texture counts.
    const std::string damaged = texture1.substr(0, texture1.find('.')) + "_fire.tga";
    // The file must be found under Data\Textures; when it is not, the damaged material is left
    // unset.
    if (SUCCEEDED(CPFindFile("Data\\Textures\\" + damaged).FindFirst()) && g_materialManager)
        object->SetDamagedMaterial(g_materialManager->GetMaterial(20, "holey.fx", {damaged}));

    // 7. Script.
    if (const std::string* name = Key(section, "script")) {
        // An unknown script name or a missing script manager leaves the object's script as it was.
        if (CPScriptManager* scripts = GetScriptManager())
            if (CPPtr<CPLuaScript> script = scripts->GetScript(*name)) object->SetScript(script);
    }

    // 8. Vertex effects, or else static baking.
    if (const std::string* list = Key(section, "vertexeffect")) AddVertexEffects(*object, *list);
    else Bake(*object, bufferName);

    // 9. Part animations of the object and its descendants.
    if (const std::string* list = Key(section, "animation")) AddPartAnimations(object, *list);
}
