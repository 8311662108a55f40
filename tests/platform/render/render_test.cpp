// Meshes, materials, the render components and the frame they gather into, on the manual clock.

#include <gtest/gtest.h>

#include "platform/anim/anim.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/outline.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/runtime/random.h"
#include "platform/view/camera.h"
#include "support/world.h"

namespace engine {
namespace {

using testing::World;
using testing::WorldTest;

// Takes the rendering layer from asset to frame: built-in and parsed meshes, parsed materials,
// then components placed in a test world, and last the frame that RenderSystem gathers from them.
// The early tests call static factories and inspect the result or its error message. The later
// ones build a scene through the world fixture and read back component state, or the passes,
// lights and outlines of the frame. Frames are checked as plain data, either built directly into a
// struct or handed to a backend that only counts submissions.
TEST(Primitives, EveryPrimitiveIsClosedWoundClockwiseAndSized) {
  struct Case {
    const char* name;
    Vec3 min, max;
  };
  const Case cases[] = {{"cube", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
                        {"sphere", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
                        {"capsule", {-.5f, -1.f, -.5f}, {.5f, 1.f, .5f}},
                        {"cylinder", {-.5f, -1.f, -.5f}, {.5f, 1.f, .5f}},
                        {"plane", {-5.f, 0.f, -5.f}, {5.f, 0.f, 5.f}},
                        {"quad", {-.5f, -.5f, 0.f}, {.5f, .5f, 0.f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto type = Mesh::PrimitiveByName(c.name);
    ASSERT_TRUE(type);
    auto mesh = Mesh::CreatePrimitive(*type);
    ASSERT_FALSE(mesh->indices.empty());
    ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
    ASSERT_EQ(mesh->uv.size(), mesh->vertices.size());
    // The tolerance is a thousandth, so a curved shape must have vertices at, or almost at, its
    // extreme on each axis.
    EXPECT_TRUE(math::Near(mesh->boundsMin, c.min, 1e-3f));
    EXPECT_TRUE(math::Near(mesh->boundsMax, c.max, 1e-3f));
    // Indices come in threes, one triangle each. The range check comes before the cross product
    // because that reads the vertices by these indices.
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
      const auto a = mesh->indices[t], b = mesh->indices[t + 1], d = mesh->indices[t + 2];
      ASSERT_LT(std::max({a, b, d}), mesh->vertices.size());
      // The sum of the three corner normals stands for the side the triangle faces. Only the sign
      // of the dot product counts, so nothing is normalised, and a triangle without area gives
      // zero, which the bound lets through.
      const Vec3 facing =
          glm::cross(mesh->vertices[b] - mesh->vertices[a], mesh->vertices[d] - mesh->vertices[a]);
      // Clockwise seen from outside in the left-handed frame: the right-hand normal points in.
      ASSERT_LE(glm::dot(facing, mesh->normals[a] + mesh->normals[b] + mesh->normals[d]), 0.f)
          << "triangle " << t / 3;
    }
  }
  // An unknown name gives an empty result, not some default shape, so callers have to test it
  // before use.
  EXPECT_FALSE(Mesh::PrimitiveByName("teapot"));
}

TEST(ObjMeshes, ImportMirrorsXKeepsFacingOutAndRejectsBadFiles) {
  // The file has no normals, so they must be computed. Its edges from the first corner are
  // (-1,1,0) and (-1,0,0), whose cross product has z = +1. With X negated they become (1,1,0) and
  // (1,0,0) and the same product gives z = -1, so mirroring alone would turn the face round; the z
  // check below catches that.
  const std::string tri = "v 1 0 0\nv 0 1 0\nv 0 0 0\nvt 1 0\nvt 0 1\nvt 0 0\nf 1/1 2/2 3/3\n";
  auto mesh = Mesh::ParseObj(tri, "tri.obj");
  ASSERT_TRUE(mesh) << mesh.error().message;
  ASSERT_EQ(mesh.value()->vertices.size(), 3u);
  EXPECT_TRUE(math::Near(mesh.value()->vertices[0], {-1, 0, 0}));
  // Only positions are mirrored; the second corner keeps the texture coordinate (0, 1) as written.
  EXPECT_EQ(mesh.value()->uv[1], Vec2(0, 1));
  // Counter-clockwise from +Z in the file: after mirroring it faces +Z (computed normal).
  EXPECT_GT(mesh.value()->normals[0].z, 0.99f);

  // Empty text, vertices without a face and text in another format all have to fail, with the
  // file's name in the message.
  for (const char* bad : {"", "v 0 0 0\nv 1 0 0\n", "this is not an obj"}) {
    SCOPED_TRACE(bad);
    auto r = Mesh::ParseObj(bad, "bad.obj");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("bad.obj"), std::string::npos);
  }
}

// Indices near INT_MAX / 3 once overflowed an int when scaled to the attribute arrays.
TEST(ObjMeshes, IndicesOutOfRangeAreCheckedWithoutOverflow) {
  // Three positions, but a single texture coordinate and a single normal: 4 is the first position
  // index out of range, and 2 already is for the other two.
  const std::string base = "v 1 0 0\nv 0 1 0\nv 0 0 0\nvt 1 0\nvn 0 0 1\n";
  // 1431655766 times 3 is 4294967298, which wraps to 2 in 32 bits, so a range check made after
  // scaling would take it for a small index. The last face is the nearest miss, one past the three
  // positions.
  for (const char* face : {"f 1431655766 2 3\n", "f 1 2 2147483647\n", "f 4 1 2\n"}) {
    SCOPED_TRACE(face);
    auto r = Mesh::ParseObj(base + face, "far.obj");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("far.obj: a face uses vertex"), std::string::npos)
        << r.error().message;
  }
  // Normals and texture coordinates out of range count as absent: computed or zero.
  auto far = Mesh::ParseObj(base + "f 1/1431655766/1431655766 2/1/1 3/1/1\n", "far.obj");
  ASSERT_TRUE(far) << far.error().message;
  EXPECT_EQ(far.value()->uv[0], Vec2(0, 0));
  EXPECT_GT(far.value()->normals[0].z, 0.99f);
}

TEST(ObjMeshes, ContentModelsBringTheirBlendShapes) {
  World world;
  auto asset = Content::Load<Mesh>("Pear");
  ASSERT_TRUE(asset) << asset.error().message;
  const auto& pear = asset.value();
  ASSERT_EQ(pear->GetBlendShapeIndex("Squash"), 0);
  // A name the mesh lacks gives -1, which must not be used as an index into the shapes.
  EXPECT_EQ(pear->GetBlendShapeIndex("Stretch"), -1);
  // Blending keeps the vertex order, so the index of the highest point at rest finds the same
  // point in the blended array.
  const auto top = std::max_element(pear->vertices.begin(), pear->vertices.end(),
                                    [](Vec3 a, Vec3 b) { return a.y < b.y; }) -
                   pear->vertices.begin();
  // Weights are percentages given in the order of the mesh's shapes, so 50 here applies half of
  // Squash, the shape at index 0.
  const auto blended = pear->BlendedVertices({50.f});
  EXPECT_NEAR(blended[static_cast<std::size_t>(top)].y, 0.9f, 1e-4f);
  auto missing = Content::LoadAsset(Mesh::kAssetPrefix, "NoSuchModel");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("NoSuchModel"), std::string::npos);
}

TEST(Materials, FilesShaderDefaultsAndErrors) {
  auto m = Material::Parse(R"({"shader": "Unlit", "color": "#FF000080",
      "floats": {"_Glow": 2}, "colors": {"_Rim": [0, 1, 0]}, "vectors": {"_Dir": [1, 2]},
      "mainTextureScale": [2, 3], "mainTextureOffset": [0.5, 0]})",
                           "m.mat.json");
  ASSERT_TRUE(m) << m.error().message;
  const Material& mat = *m.value();
  EXPECT_EQ(mat.shader(), "Unlit");
  EXPECT_NEAR(mat.color().r, 1.f, 1e-6f);
  // The last two hex digits are alpha: 80 is 128 of 255, about 0.502.
  EXPECT_NEAR(mat.color().a, 128.f / 255.f, 1e-6f);
  EXPECT_EQ(mat.GetFloat("_Glow"), 2.f);
  // Short arrays are filled up differently: a colour without a fourth number becomes opaque, while
  // a vector gets zeros.
  EXPECT_EQ(mat.GetColor("_Rim"), Color(0, 1, 0, 1));
  EXPECT_EQ(mat.GetVector("_Dir"), Vec4(1, 2, 0, 0));
  EXPECT_EQ(mat.mainTextureScale, Vec2(2, 3));
  EXPECT_EQ(mat.mainTextureOffset, Vec2(0.5f, 0));
  // _MainTex and _Alpha appear nowhere in the file, so the shader has to supply them; _Glow, _Rim
  // and _Dir exist only because the file sets them.
  for (const char* p : {"_Color", "_MainTex", "_Alpha", "_Glow", "_Rim", "_Dir"}) {
    EXPECT_TRUE(mat.HasProperty(p)) << p;
  }
  EXPECT_FALSE(mat.HasProperty("_TintColor"));
  EXPECT_TRUE(Material::Create("Particles")->HasProperty("_TintColor"));
  EXPECT_TRUE(Material::Create("Lines")->HasProperty("_OffsetX"));
  auto tex = Texture::Solid(2, 2, Color::White());
  ASSERT_TRUE(tex);
  // The property name and the mainTexture() accessor reach the same slot, so a texture set through
  // one is seen through the other.
  m.value()->SetTexture(kMainTexProperty, tex.value());
  EXPECT_EQ(mat.mainTexture(), tex.value());

  struct Bad {
    const char* text;
    const char* needle;
  };
  // Each needle is what the message must mention besides the file: the key, value or expected form
  // at fault. An unknown key such as "colour" is an error, so a misspelt setting does not pass
  // unnoticed.
  for (const Bad& b : {Bad{"[1]", "object"}, Bad{"{", "JSON"}, Bad{R"({"colour": 1})", "colour"},
                       Bad{R"({"color": "#12"})", "color"}, Bad{R"({"floats": {"_A": "x"}})", "_A"},
                       Bad{R"({"textures": {"_MainTex": "Missing"}})", "Missing"}}) {
    World world;
    auto r = Material::Parse(b.text, "bad.mat.json");
    ASSERT_FALSE(r) << b.text;
    EXPECT_NE(r.error().message.find("bad.mat.json"), std::string::npos);
    EXPECT_NE(r.error().message.find(b.needle), std::string::npos) << r.error().message;
  }
}

// Calling material() has a side effect: the first call gives the renderer a private copy and
// returns that from then on. sharedMaterial() hands out the asset itself, so edits made through it
// reach the other renderers that use it.
TEST_F(WorldTest, RendererMaterialIsItsOwnCopyOnFirstUseAndSharedMaterialIsNot) {
  auto loaded = Content::Load<Material>("CheckRed");
  ASSERT_TRUE(loaded) << loaded.error().message;
  const auto& red = loaded.value();
  auto* a = world.Add<MeshRenderer>("A");
  auto* b = world.Add<MeshRenderer>("B");
  a->SetSharedMaterial(red);
  b->SetSharedMaterial(red);
  EXPECT_EQ(a->sharedMaterial(), red);

  auto own = a->material();
  EXPECT_NE(own, red);
  EXPECT_EQ(a->material(), own) << "the copy is made once";
  own->SetColor(Color(0, 0, 1, 1));
  EXPECT_EQ(b->sharedMaterial()->color(), red->color()) << "others keep the asset";
  EXPECT_NE(red->color(), Color(0, 0, 1, 1));

  // b has not called material() so far, so its shared material is still the asset and the edit
  // lands in red.
  b->sharedMaterial()->SetFloat("_Alpha", 0.5f);
  EXPECT_EQ(red->GetFloat("_Alpha"), 0.5f) << "shared edits touch every user";

  // A fresh shared material replaces the copy; the next material() copies that one.
  a->SetSharedMaterial(red);
  // The test still holds own, so the old copy is alive and the new one cannot have the same
  // address; comparing pointers is therefore enough.
  EXPECT_NE(a->material(), own);
  // The copy is taken from red as it is now, including the 0.5 set above.
  EXPECT_EQ(a->material()->GetFloat("_Alpha"), 0.5f);

  // A renderer that was given no material still returns one, so material() can be used here
  // without a null check.
  auto* none = world.Add<MeshRenderer>("None");
  ASSERT_TRUE(none->material());
  EXPECT_EQ(none->material()->shader(), "Standard");
}

TEST_F(WorldTest, SkinnedMeshFollowsBlendShapeWeights) {
  auto mesh = Mesh::CreatePrimitive(PrimitiveType::Quad);
  // A shape needs one offset per vertex. This one lifts them by a full unit, so a weight of 50
  // raises y by 0.5 and 100 raises it by 1.
  mesh->blendShapes.push_back({"Up", std::vector<Vec3>(mesh->vertices.size(), Vec3{0, 1, 0})});
  auto* r = world.Add<SkinnedMeshRenderer>("Face");
  r->sharedMesh = mesh;
  EXPECT_EQ(r->BakedMesh(), mesh.get()) << "no weights: the shared mesh itself";

  r->SetBlendShapeWeight(0, 50.f);
  const Mesh* baked = r->BakedMesh();
  ASSERT_NE(baked, mesh.get());
  EXPECT_NEAR(baked->vertices[0].y, mesh->vertices[0].y + 0.5f, 1e-5f);
  EXPECT_EQ(r->BakedMesh(), baked) << "cached while nothing changes";

  // A BlendShapeWeights component on the same object sets weights by shape name, and the renderer
  // picks them up unasked. The 100 replaces the earlier 50 instead of adding to it: the vertex
  // ends 1 above rest, not 1.5, and the cached bake is out of date.
  auto* weights = r->gameObject()->AddComponent<BlendShapeWeights>();
  weights->SetWeight("Up", 100.f);
  EXPECT_EQ(r->GetBlendShapeWeight(0), 100.f);
  EXPECT_NEAR(r->BakedMesh()->vertices[0].y, mesh->vertices[0].y + 1.f, 1e-5f);
}

TEST_F(WorldTest, LineRendererPositionsInWorldOrLocalSpace) {
  auto* line = world.Add<LineRenderer>("Line");
  // The line starts out in world space, so moving its transform leaves the points where they were
  // set.
  line->transform()->SetPosition({1, 2, 3});
  line->SetPositionCount(2);
  line->SetPosition(1, {0, 1, 0});
  line->SetPosition(5, {9, 9, 9});  // out of range: ignored
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_EQ(line->GetPosition(1), Vec3(0, 1, 0));
  EXPECT_EQ(line->WorldPositions()[1], Vec3(0, 1, 0));
  // The same stored point is now read relative to the transform: (1, 2, 3) plus (0, 1, 0) is (1,
  // 3, 3).
  line->useWorldSpace = false;
  EXPECT_TRUE(math::Near(line->WorldPositions()[1], {1, 3, 3}));
}

// Hands each test a stopped system with round numbers: ten particles a second, each living one
// second. Without the Stop() in Make the system would add particles of its own and spoil the exact
// counts.
class Particles : public WorldTest {
 protected:
  ParticleSystem* Make() {
    auto* ps = world.Add<ParticleSystem>("Sparks");
    ps->Stop();  // it started on Awake, when it was added
    ps->startLifetime = 1.f;
    ps->startSpeed = 2.f;
    ps->rateOverTime = 10.f;
    return ps;
  }
};

TEST_F(Particles, EmitPlayStopAndLifetime) {
  ParticleSystem* ps = Make();
  EXPECT_FALSE(ps->isPlaying());
  // Emit works while the system is stopped, so the count is exactly what was asked for.
  ps->Emit(5);
  EXPECT_EQ(ps->particleCount(), 5);
  world.RunFor(1.1);
  EXPECT_EQ(ps->particleCount(), 0) << "each lives startLifetime";

  ps->Play();
  world.RunFor(0.5);
  // Ten a second for half a second makes 5; one more or less is allowed, as it depends on where
  // the frames fall.
  EXPECT_NEAR(ps->particleCount(), 5, 1);
  ps->Stop();
  // The oldest particle is about half a second old and has a second to live, so one more step
  // cannot empty the system.
  const int alive = ps->particleCount();
  world.Step();
  EXPECT_LE(ps->particleCount(), alive) << "stopping emits no more";
  EXPECT_GT(ps->particleCount(), 0) << "but lets the living finish";
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);

  ps->maxParticles = 3;
  // The request is cut down to the room left under maxParticles: 3 of the 10 appear.
  ps->Emit(10);
  EXPECT_EQ(ps->particleCount(), 3);
}

TEST(ParticleRuns, GravityPullsAndTheSeedRepeatsTheRun) {
  // Each run gets its own world, so only the seed can make two runs differ.
  const auto run = [](std::uint64_t seed) {
    World w(testing::WorldOptions{.seed = seed});
    auto* ps = w.Add<ParticleSystem>("P");
    ps->Stop();
    ps->gravityModifier = 1.f;
    ps->startSpeed = 0.f;
    // Seeding again right before the first Emit keeps random draws made during set-up from
    // shifting the sequence.
    Random::InitState(seed);
    ps->Emit(1);
    // Speed is taken when a particle is emitted, so this leaves the first one at rest. That one
    // shows gravity alone, while the three moving ones show what the seed decides.
    ps->startSpeed = 3.f;
    ps->Emit(3);
    w.RunFor(0.5);
    std::vector<Vec3> out;
    for (const Particle& p : ps->particles()) out.push_back(p.position);
    return out;
  };
  const auto a = run(3), b = run(3), c = run(4);
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Half of 9.81 times 0.5 squared is a fall of about 1.23. The tolerance of 0.1 leaves room for
  // moving in frame-sized steps.
  EXPECT_NEAR(a[0].y, -0.5f * 9.81f * 0.25f, 0.1f) << "falls from rest";
}

// Sets up a main camera five units back on Z, looking towards the origin where the tests put their
// cubes. Tests either call Build, which gathers a frame without going through a backend, or
// install a backend and step the world.
class Frames : public WorldTest {
 protected:
  struct CountingBackend final : render::RenderBackend {
    int submits = 0;
    int width() const override { return 320; }
    int height() const override { return 180; }
    void Submit(const render::RenderFrame&) override { ++submits; }
  };

  void SetUp() override {
    auto* cam = world.Add<Camera>("Main Camera");
    cam->gameObject()->tag = kMainCameraTag;
    cam->transform()->SetPosition({0, 0, -5});
  }
  // Without a material argument the renderer is left as it was added, and such cubes land in the
  // opaque list.
  MeshRenderer* AddCube(const char* name, Vec3 at, std::shared_ptr<Material> m = nullptr) {
    auto* go = world.Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<MeshFilter>()->mesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
    auto* r = go->AddComponent<MeshRenderer>();
    if (m) r->SetSharedMaterial(std::move(m));
    return r;
  }
  // The result refers to the fixture's single frame_, so another Build changes what an earlier
  // reference shows.
  const render::RenderFrame& Build() {
    render::RenderSystem::Get().BuildFrame(frame_, 320, 180);
    return frame_;
  }
  render::RenderFrame frame_;
};

TEST_F(Frames, NullBackendGathersNothingAndARealOneEveryFrame) {
  AddCube("Cube", {0, 0, 0});
  auto& system = render::RenderSystem::Get();
  system.SetBackend(std::make_unique<render::NullRenderBackend>());
  // With the null backend the gathering itself is skipped, not just the submission: the last frame
  // has no passes although there is a cube to draw.
  world.RunFor(0.1);
  EXPECT_EQ(system.framesSubmitted(), 0);
  EXPECT_TRUE(system.lastFrame().passes.empty());

  auto counting = std::make_unique<CountingBackend>();
  // The system takes over ownership below, so this plain pointer is the way to read the count. It
  // is good only while that backend stays installed.
  CountingBackend* seen = counting.get();
  system.SetBackend(std::move(counting));
  world.Step();
  world.Step();
  EXPECT_EQ(seen->submits, 2);
  ASSERT_EQ(system.lastFrame().passes.size(), 1u);
  EXPECT_EQ(system.lastFrame().passes[0].opaque.size(), 1u);
}

TEST_F(Frames, SortsTransparentBackToFrontAndSkipsWhatIsOff) {
  auto glass = Material::Create();
  glass->SetFloat("_Alpha", 0.5f);
  // Near is added before Far, so the order expected below cannot come from the order of creation.
  AddCube("Near", {0, 0, 0}, glass);
  AddCube("Far", {0, 0, 10}, glass);
  AddCube("Solid", {1, 0, 0});
  AddCube("Off", {2, 0, 0})->enabled = false;
  AddCube("Hidden", {3, 0, 0})->gameObject()->SetActive(false);
  world.Create("Empty")->AddComponent<MeshRenderer>();  // no filter: nothing to draw

  const auto& pass = Build().passes.at(0);
  // Only Solid is left here: the disabled renderer, the inactive object and the one without a mesh
  // filter give no draw.
  EXPECT_EQ(pass.opaque.size(), 1u);
  ASSERT_EQ(pass.transparent.size(), 2u);
  EXPECT_GT(pass.transparent[0].depth, pass.transparent[1].depth);
  // Depth is the distance along the view: from z = -5 to z = 10 is 15, and the near cube has 5.
  EXPECT_NEAR(pass.transparent[0].depth, 15.f, 1e-3f);
}

TEST_F(Frames, LightsOutlinesAndCamerasInDepthOrder) {
  MeshRenderer* cube = AddCube("Cube", {0, 0, 0});
  auto* outline = cube->gameObject()->AddComponent<Outline>();
  auto* child = AddCube("Child", {0, 1, 0});
  child->transform()->SetParent(cube->transform());
  auto* weak = world.Add<Light>("Weak");
  weak->intensity = 0.2f;
  auto* sun = world.Add<Light>("Sun");
  sun->intensity = 2.f;
  // A light shines along its own +Z, and a quarter turn about X points that straight down, hence
  // the (0, -1, 0) below.
  sun->transform()->SetEulerAngles({90, 0, 0});
  auto* lamp = world.Add<Light>("Lamp");
  lamp->type = LightType::Point;
  lamp->transform()->SetPosition({1, 2, 3});
  auto* second = world.Add<Camera>("Overlay Camera");
  // Cameras draw in rising depth, so this one goes first although it was added after the main
  // camera.
  second->depth = -1.f;

  const auto& frame = Build();
  ASSERT_EQ(frame.lights.size(), 2u) << "the brightest directional light, and the point light";
  EXPECT_EQ(frame.lights[0].type, LightType::Directional);
  // The vector field depends on the type: a direction for a directional light, a position for a
  // point light. Colour arrives already multiplied by intensity, so white at 2 is (2, 2, 2).
  EXPECT_TRUE(math::Near(frame.lights[0].vector, {0, -1, 0}));
  EXPECT_EQ(frame.lights[0].color, Vec3(2.f));
  EXPECT_EQ(frame.lights[1].vector, Vec3(1, 2, 3));
  ASSERT_EQ(frame.passes.size(), 2u);
  EXPECT_TRUE(frame.passes[0].clearColor);
  // Only the first pass clears the colour; clearing again here would wipe out what the first
  // camera drew.
  EXPECT_FALSE(frame.passes[1].clearColor);
  EXPECT_TRUE(math::Near(frame.passes[1].eye, {0, 0, -5})) << "the main camera draws last";
  EXPECT_EQ(frame.passes[1].outlines.size(), 2u) << "the object and its children";

  outline->SetEnabled(false);
  EXPECT_TRUE(Build().passes[1].outlines.empty());
}

TEST(ViewMatrix, CameraLooksDownPlusZAndPlusXIsRightOnScreen) {
  const Mat4 vp = render::ProjectionMatrix(60.f, 1.f, 0.3f, 100.f) *
                  render::ViewMatrix({0, 0, -5}, math::Identity());
  // Dividing by w is meaningful only in front of the camera, where w is positive. The last check
  // therefore reads w from the undivided result.
  const auto ndc = [&](Vec3 p) {
    const Vec4 c = vp * Vec4(p, 1.f);
    return Vec3(c) / c.w;
  };
  // The expected z is the computed one, so this checks x and y alone: a point straight ahead lands
  // in the centre.
  EXPECT_TRUE(math::Near(ndc({0, 0, 0}), {0, 0, ndc({0, 0, 0}).z}));
  EXPECT_GT(ndc({1, 0, 0}).x, 0.f);
  EXPECT_GT(ndc({0, 1, 0}).y, 0.f);
  EXPECT_LT(ndc({0, 0, 0}).z, ndc({0, 0, 10}).z) << "farther is deeper";
  EXPECT_LT((vp * Vec4(0, 0, -10, 1)).w, 0.f) << "behind the camera";
}

}  // namespace
}  // namespace engine
