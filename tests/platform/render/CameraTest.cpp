/*
 * Pins down the conventions of the camera's matrices: view space, clip range, screen pixels and
 * the planes used for culling. The culling matrix is projection times view unless it is set
 * itself, so changes to either one reach the frustum. The tests also cover which camera counts as
 * the main one as tags, components and objects change.
 */
#include <cmath>

#include "RenderTestWorld.h"

using namespace plat;

namespace {

class CameraTest : public rendertest::RenderTest {};

// Failures are reported at these lines and not at the caller's, so the printed values have to tell
// which check it was.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Camera space looks down -z; the engine's forward (+z) is in front.
TEST_F(CameraTest, WorldToCameraLooksDownNegativeZ) {
    auto* cam = MakeCamera("Camera", {1, 2, 3});
    // The point is 5 m ahead of the camera at z = 3, hence -5.
    ExpectNear(cam->WorldToCameraMatrix().MultiplyPoint3x4({1, 2, 8}), {0, 0, -5});
    ExpectNear(cam->WorldToCameraMatrix().MultiplyPoint3x4({2, 2, 3}), {1, 0, 0});

    cam->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));  // looking along +x
    ExpectNear(cam->WorldToCameraMatrix().MultiplyPoint3x4({6, 2, 3}), {0, 0, -5});
    // A pure rotation has determinant 1; flipping z makes it -1.
    EXPECT_NEAR(cam->WorldToCameraMatrix().Determinant(), -1.0f, 1e-5f);
}

TEST_F(CameraTest, ProjectionMapsNearAndFarPlanesToClipRange) {
    auto* cam = MakeCamera("Camera");
    cam->nearClipPlane = 0.5f;
    cam->farClipPlane = 100;
    EXPECT_NEAR(cam->Aspect(), 1600.0f / 900.0f, 1e-6f);
    Matrix4 p = cam->ProjectionMatrix();
    // MultiplyPoint includes the perspective divide, so the near plane lands at -1 and the far
    // plane at 1.
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -0.5f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -100}).z, 1.0f, 1e-4f);
    // The top edge of the 60-degree view at distance 1.
    EXPECT_NEAR(p.MultiplyPoint({0, std::tan(30.0f * 3.14159265f / 180), -1}).y, 1.0f, 1e-4f);

    cam->targetTexture = std::make_shared<RenderTexture>(RenderTextureDescriptor{200, 100}, "rt");
    EXPECT_EQ(cam->PixelWidth(), 200);
    EXPECT_NEAR(cam->Aspect(), 2.0f, 1e-6f);
    // Set while the 2:1 texture is still the target, to show that an explicit aspect wins over it.
    cam->SetAspect(1.0f);
    EXPECT_NEAR(cam->Aspect(), 1.0f, 1e-6f);
}

// Overrides win until reset; the culling matrix follows the overridden two.
TEST_F(CameraTest, MatrixOverridesAndResets) {
    auto* cam = MakeCamera("Camera", {0, 0, -10});
    Matrix4 ownView = cam->WorldToCameraMatrix(), ownProj = cam->ProjectionMatrix();
    Matrix4 view = Matrix4::Translate({0, 1, 0}), proj = Matrix4::Perspective(90, 1, 1, 10);
    cam->SetWorldToCameraMatrix(view);
    cam->SetProjectionMatrix(proj);
    // The order matters: the view applies to a point first, then the projection.
    EXPECT_EQ(cam->CullingMatrix(), proj * view);
    EXPECT_EQ(cam->NonOverriddenProjectionMatrix(), ownProj);
    cam->SetCullingMatrix(Matrix4::Identity());
    EXPECT_EQ(cam->CullingMatrix(), Matrix4::Identity());
    cam->ResetWorldToCameraMatrix();
    cam->ResetProjectionMatrix();
    // Without this reset the identity set above would stay in force, even with the other two
    // matrices restored.
    cam->ResetCullingMatrix();
    EXPECT_EQ(cam->WorldToCameraMatrix(), ownView);
    EXPECT_EQ(cam->CullingMatrix(), ownProj * ownView);
}

TEST_F(CameraTest, MainCameraIsEvaluatedAtEachQuery) {
    auto* plain = MakeCamera("Plain");
    auto* first = MakeCamera("First");
    auto* second = MakeCamera("Second");
    EXPECT_EQ(Camera::Main(*world), nullptr);
    first->gameObject->SetTag("MainCamera");
    second->gameObject->SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(*world), first);
    // Disabling the component and, further down, deactivating the object both take a camera out of
    // the running. With two candidates, the one made first is chosen here.
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(*world), second);
    second->gameObject->SetActive(false);
    EXPECT_EQ(Camera::Main(*world), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(*world), first);
    (void)plain;
}

TEST_F(CameraTest, FrustumCullsBoxesOutsideTheView) {
    auto* cam = MakeCamera("Camera");
    // Must come before the planes are taken, since they are computed once from the matrix as it is
    // then.
    cam->farClipPlane = 50;
    FrustumPlanes planes = CalculateFrustumPlanes(cam->CullingMatrix());
    struct Case {
        Vector3 center;
        bool visible;
    } cases[] = {
        {{0, 0, 10}, true},     // ahead
        {{0, 0, -10}, false},   // behind
        {{40, 0, 10}, false},   // far to the right
        {{0, 0, 60}, false},    // past the far plane
        {{0, 0, 0.1f}, true},   // straddles the near plane
        {{10.5f, 0, 10}, true},  // straddles the right edge (10.26 m off centre)
    };
    for (auto& c : cases) {
        // The sum is different for each case, so it is enough to identify the one that failed.
        SCOPED_TRACE(c.center.x + c.center.z);
        EXPECT_EQ(TestPlanesAABB(planes, Bounds{c.center, {0.5f, 0.5f, 0.5f}}), c.visible);
    }
}

TEST_F(CameraTest, WorldToScreenPointIsInPixelsFromTheBottomLeft) {
    auto* cam = MakeCamera("Camera");
    Vector3 centre = cam->WorldToScreenPoint({0, 0, 5});
    // Half of 1600 by 900, with z holding the distance ahead of the camera and not a clip depth.
    ExpectNear(centre, {800, 450, 5});
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 5}).y, 450);
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 5}).x, 800);
}

}  // namespace
