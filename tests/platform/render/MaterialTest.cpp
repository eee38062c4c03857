/*
 * Checks materials, textures, meshes and render textures in a headless world. The material tests
 * put JSON into the world's asset store and load it back, or build a material in code and hand it
 * to a box renderer. They compare object identity as well as values, because who shares an object
 * and who holds a copy is much of what is tested. Property blocks live on the renderer and leave
 * its material alone. The mesh tests check size, winding and normals of the built-in shapes, and
 * the last test follows one handle through repeated reallocation.
 */
#include <nlohmann/json.hpp>

#include "RenderTestWorld.h"

#include "platform/render/Material.h"
#include "platform/render/Texture.h"

using namespace plat;

namespace {

class MaterialTest : public rendertest::RenderTest {
protected:
    void PutMaterial(const std::string& path, Json json) { world->GetAssets().PutJson(path, std::move(json)); }
};

TEST_F(MaterialTest, AssetReadsPropertiesKeywordsAndShaderDefaults) {
    PutMaterial("Materials/Wall.material.json",
                Json::parse(R"({"shader": "Lit", "renderQueue": 2450, "keywords": ["_EMISSION"],
                  "properties": {"_BaseColor": [1, 0.9, 0.4], "_BaseMap_ST": [0.5, 0.25, 0, 0],
                                 "_Smoothness": 0.6, "_EmissionColor": "#FF8000"}})"));
    // The asset has no name field: "Wall" comes from the path, with the folder and
    // ".material.json" dropped.
    auto m = world->State<RenderAssets>().LoadMaterial("Materials/Wall.material.json");
    // An ASSERT, because the lines below dereference m and a plain EXPECT would carry on with a
    // null pointer.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "Wall");
    EXPECT_EQ(m->GetShader(), Shader::Find("Lit"));
    EXPECT_EQ(m->renderQueue, 2450);
    // Three numbers in the JSON give an opaque colour: [1, 0.9, 0.4] reads back with alpha 1.
    EXPECT_EQ(m->GetColor("_BaseColor"), (Color{1, 0.9f, 0.4f, 1}));
    EXPECT_EQ(m->GetVector("_BaseMap_ST"), (Vector4{0.5f, 0.25f, 0, 0}));
    EXPECT_FLOAT_EQ(m->GetFloat(PropertyToId("_Smoothness")), 0.6f);
    EXPECT_TRUE(m->IsKeywordEnabled("_EMISSION"));
    // This edits the loaded object itself. The identity check at the end of the test still holds,
    // as it compares pointers and not contents.
    m->DisableKeyword("_EMISSION");
    EXPECT_FALSE(m->IsKeywordEnabled("_EMISSION"));
    // Unset properties read as the shader's defaults; undeclared ones as zero.
    Material plain(Shader::Find("Lit"));
    EXPECT_EQ(plain.GetColor("_BaseColor"), Color::White());
    // True although nothing was set on this material: a property counts as present when the shader
    // declares it.
    EXPECT_TRUE(plain.HasProperty("_EmissionColor"));
    EXPECT_FALSE(plain.HasProperty("_MirrorTex"));
    EXPECT_EQ(plain.GetVector("_MirrorTex_ST"), Vector4{});
    // One shared object per path.
    EXPECT_EQ(world->State<RenderAssets>().LoadMaterial("Materials/Wall.material.json"), m);
}

TEST_F(MaterialTest, MalformedAssetsAreRefused) {
    // Three ways to fail: no shader key, a shader name that is not known, and a path with no asset
    // behind it. Each load returns null and does not throw.
    PutMaterial("Materials/NoShader.material.json", Json::parse(R"({"properties": {}})"));
    PutMaterial("Materials/Unknown.material.json", Json::parse(R"({"shader": "Toon"})"));
    auto& assets = world->State<RenderAssets>();
    EXPECT_EQ(assets.LoadMaterial("Materials/NoShader.material.json"), nullptr);
    EXPECT_EQ(assets.LoadMaterial("Materials/Unknown.material.json"), nullptr);
    EXPECT_EQ(assets.LoadMaterial("Materials/Missing.material.json"), nullptr);
    EXPECT_EQ(Shader::Find("Toon"), nullptr);
    int errors = 0;
    // The comparison adds 1 for a line of any level but Info. The check below asks for at least 3,
    // one per refused load, so further warnings do not break it.
    for (auto& line : world->GetLog().Recorded()) errors += line.level != LogLevel::Info;
    EXPECT_GE(errors, 3);
}

// Copies on first access: painting one renderer never repaints another
// that shares the asset, and the asset itself stays as it was.
TEST_F(MaterialTest, RendererMaterialsAreCopiedOnFirstAccess) {
    auto shared = Lit("Suit");
    auto* a = MakeBox("A", {}, shared);
    auto* b = MakeBox("B", {}, shared);
    // MakeBox fills one slot, so writing index 1 grows the list to two slots that hold the same
    // asset.
    a->SetSharedMaterial(1, shared);

    // The first call to Materials() makes the copies, one per slot, even where two slots share an
    // asset.
    auto& copies = a->Materials();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], shared);
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_EQ(copies[0]->name, "Suit (Instance)");
    copies[1]->SetColor("_BaseColor", Color::Red());
    EXPECT_EQ(a->Materials()[1], copies[1]);  // copied once
    // After copying, the copies also stand in the shared list, so SharedMaterials() shows the red
    // one and not the asset.
    EXPECT_EQ(a->SharedMaterials()[1]->GetColor("_BaseColor"), Color::Red());
    EXPECT_EQ(shared->GetColor("_BaseColor"), Color::White());
    EXPECT_EQ(b->SharedMaterial(), shared);

    // Assigning an asset puts the shared one back in that slot.
    a->SetSharedMaterial(1, shared);
    // Must be read before the next Materials() call, which copies the asset again and replaces it
    // in this slot.
    EXPECT_EQ(a->SharedMaterials()[1], shared);
    EXPECT_NE(a->Materials()[1], shared);
}

TEST_F(MaterialTest, PropertyBlocksOverrideWithoutTouchingTheMaterial) {
    auto shared = Lit("Mirror");
    auto* r = MakeBox("Mirror", {}, shared);
    EXPECT_FALSE(r->HasPropertyBlock());
    auto mirror = std::make_shared<RenderTexture>(RenderTextureDescriptor{64, 32}, "Mirror_PlanarMirrorRT");
    MaterialPropertyBlock block;
    // Starts from what the renderer already has, so that SetPropertyBlock, which takes a whole
    // block, would not drop earlier values. Here there are none.
    r->GetPropertyBlock(block);
    block.SetTexture("_MirrorTex", mirror);
    // Written by id and read back by name below: both forms reach the same value.
    block.SetColor(PropertyToId("_BaseColor"), Color::Green());
    r->SetPropertyBlock(block);

    MaterialPropertyBlock readBack;
    r->GetPropertyBlock(readBack);
    EXPECT_EQ(readBack.GetTexture(PropertyToId("_MirrorTex")), mirror);
    EXPECT_EQ(readBack.GetColor("_BaseColor"), Color::Green());
    EXPECT_EQ(shared->GetColor("_BaseColor"), Color::White());
    EXPECT_EQ(r->SharedMaterial(), shared);
    // The second name is joined at run time, so equal ids show that the text decides and not the
    // address of a literal.
    EXPECT_EQ(PropertyToId("_MirrorTex"), PropertyToId(std::string("_Mirror") + "Tex"));
    EXPECT_NE(PropertyToId("_MirrorTex"), PropertyToId("_MainTex"));
}

TEST_F(MaterialTest, SceneDataSharesOneMaterialAcrossRenderers) {
    // Goes in before the scene, whose two renderers name this path and get the one object loaded
    // for it.
    PutMaterial("Materials/Carpet.material.json", Json::parse(R"({"shader": "Lit"})"));
    world->GetAssets().PutJson("Scenes/Room.scene", Json::parse(R"({"scene": "Room", "objects": [
        {"id": 1, "name": "Floor", "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Plane", "size": [4, 1, 6]}},
            {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Materials/Carpet.material.json"}]}}]},
        {"id": 2, "name": "Rug", "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Box"}},
            {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Materials/Carpet.material.json"}]}}]}]})"));
    ASSERT_TRUE(world->LoadSceneFileNow("Scenes/Room.scene"));
    auto* floor = world->Find("Floor")->GetComponent<MeshRenderer>();
    auto* rug = world->Find("Rug")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(floor->SharedMaterial());
    EXPECT_EQ(floor->SharedMaterial(), rug->SharedMaterial());
    EXPECT_EQ(floor->SharedMaterial()->name, "Carpet");
    // The size comes from the scene data: [4, 1, 6] on a plane gives 4 along x and 6 along z.
    Bounds b = floor->WorldBounds();
    EXPECT_FLOAT_EQ(b.Size().x, 4);
    EXPECT_FLOAT_EQ(b.Size().z, 6);
}

TEST_F(MaterialTest, TextureAssetsReadTheirSizeAndBuiltInsExist) {
    auto& assets = world->State<RenderAssets>();
    EXPECT_EQ(assets.BlackTexture()->solid, Color::Black());
    EXPECT_EQ(assets.WhiteTexture()->width, 1);
    // This test puts no texture into the store, so the picture has to exist in the content folder
    // the fixture sets.
    auto carpet = world->GetAssets().Load<Texture2D>("Textures/Carpet.png");
    ASSERT_TRUE(carpet);
    EXPECT_EQ(carpet->name, "Carpet");
    EXPECT_GT(carpet->width, 0);
    EXPECT_EQ(world->GetAssets().Load<Texture2D>("Textures/Missing.png"), nullptr);
}

// ---------------------------------------------------------------------------
// Meshes

TEST_F(MaterialTest, PrimitivesFaceOutwardAndFitTheirSize) {
    // The flag closed marks solids around the origin, where outward can be judged from position. A
    // plane or quad runs through the origin, so that test would give 0 for it.
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vector3 size;
        bool closed;
    } cases[] = {
        {"box", Mesh::Box({2, 3, 4}), {2, 3, 4}, true},
        {"plane", Mesh::Plane({5, 6}), {5, 0, 6}, false},
        {"quad", Mesh::Quad({1, 2}), {1, 2, 0}, false},
        {"sphere", Mesh::Sphere(2), {2, 2, 2}, true},
        {"cylinder", Mesh::Cylinder(1, 3), {1, 3, 1}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.mesh->bounds.Size().x, c.size.x, 1e-4f);
        EXPECT_NEAR(c.mesh->bounds.Size().y, c.size.y, 1e-4f);
        EXPECT_NEAR(c.mesh->bounds.Size().z, c.size.z, 1e-4f);
        // Keeps the t + 1 and t + 2 reads in the loop within the index list.
        ASSERT_EQ(c.mesh->indices.size() % 3, 0u);
        for (size_t t = 0; t < c.mesh->indices.size(); t += 3) {
            const auto& a = c.mesh->vertices[c.mesh->indices[t]];
            const auto& b = c.mesh->vertices[c.mesh->indices[t + 1]];
            const auto& d = c.mesh->vertices[c.mesh->indices[t + 2]];
            Vector3 face = Cross(b.position - a.position, d.position - a.position);
            // A triangle without area has a zero cross product, and its dot product could not pass
            // the check below.
            if (face.SqrMagnitude() < 1e-12f) continue;  // degenerate pole triangles
            // Clockwise seen from the front in left-handed space: the
            // right-handed cross product points along the normal.
            ASSERT_GT(Dot(face, a.normal), 0) << "triangle " << t / 3;
            if (c.closed) {
                // The triangle's centre must lie on the side its normal points to. On the box of
                // size (2, 3, 4) the +x face has its centre at x = 1 and normal (1, 0, 0), so the
                // result is 1.
                ASSERT_GT(Dot(a.normal, (a.position + b.position + d.position) / 3), 0);
            }
        }
    }
    EXPECT_GT(Mesh::Plane({1, 1})->vertices[0].normal.y, 0.99f);
    EXPECT_LT(Mesh::Quad({1, 1})->vertices[0].normal.z, -0.99f);
}

TEST_F(MaterialTest, MeshFilterRebuildsWhenItsPrimitiveChanges) {
    auto* r = MakeBox("Wall", {10, 0, 0}, Lit("Wall"), {4, 3, 0.2f});
    // A quarter turn about y swaps the x and z extents: 4 by 0.2 becomes 0.2 by 4, while the
    // centre stays at x = 10.
    r->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    auto first = r->GetMesh();
    EXPECT_EQ(r->GetMesh(), first);
    Bounds b = r->WorldBounds();
    EXPECT_NEAR(b.Size().z, 4, 1e-4f);
    EXPECT_NEAR(b.Size().x, 0.2f, 1e-4f);
    EXPECT_NEAR(b.center.x, 10, 1e-4f);
    // Writing the field is enough. No call announces the change; the next GetMesh() finds it and
    // builds a new mesh.
    r->GetComponent<MeshFilter>()->size = {1, 1, 1};
    EXPECT_NE(r->GetMesh(), first);
    EXPECT_NEAR(r->WorldBounds().Size().z, 1, 1e-4f);
}

// ---------------------------------------------------------------------------
// Render textures

TEST_F(MaterialTest, ReallocateOnlyWhenTheDescriptionChanges) {
    // Starts null, so the first call has to create the texture. The result is true when a new one
    // was made.
    std::shared_ptr<RenderTexture> handle;
    RenderTextureDescriptor desc{960, 540, RenderTextureFormat::RGBA8, 0, 1, false};
    EXPECT_TRUE(ReallocateIfNeeded(handle, desc, FilterMode::Point, TextureWrapMode::Repeat, "_Copy"));
    ASSERT_TRUE(handle && handle->IsCreated());
    // A second owner keeps the old texture object alive, so its released state can be checked
    // after the handle has moved on.
    auto first = handle;
    EXPECT_FALSE(ReallocateIfNeeded(handle, desc, FilterMode::Point, TextureWrapMode::Repeat, "_Copy"));
    EXPECT_EQ(handle, first);
    // The description is the same here; a different filter mode alone forces a new texture.
    EXPECT_TRUE(ReallocateIfNeeded(handle, desc, FilterMode::Bilinear, TextureWrapMode::Repeat, "_Copy"));
    EXPECT_FALSE(first->IsCreated());  // the old one is released
    desc.width = 961;
    EXPECT_TRUE(ReallocateIfNeeded(handle, desc, FilterMode::Bilinear, TextureWrapMode::Repeat, "_Copy"));
    EXPECT_EQ(handle->width, 961);
    EXPECT_EQ(handle->filter, FilterMode::Bilinear);
    EXPECT_EQ(handle->name, "_Copy");
}

}  // namespace
