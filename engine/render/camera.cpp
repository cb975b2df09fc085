/*
 * Chooses the camera that draws and converts between world points and drawable pixels.
 * WorldToScreen multiplies through View and Projection, while ScreenRay works straight from the
 * field of view and the transform, so a change to handedness or aspect in one must be matched in
 * the other.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/core/engine.h"

namespace eng {

void Camera::Describe(Fields<Camera>& f) {
    f.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("depth", &Camera::depth);
}
void DirectionalLight::Describe(Fields<DirectionalLight>& f) {
    f.Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("shadows", &DirectionalLight::shadows)
        .Field("shadowStrength", &DirectionalLight::shadowStrength)
        .Field("shadowDistance", &DirectionalLight::shadowDistance);
}
void RenderSettings::Describe(Fields<RenderSettings>& f) {
    f.Field("skyColor", &RenderSettings::skyColor)
        .Field("ambientColor", &RenderSettings::ambientColor)
        .Field("fog", &RenderSettings::fog)
        .Field("fogColor", &RenderSettings::fogColor)
        .Field("fogStart", &RenderSettings::fogStart)
        .Field("fogEnd", &RenderSettings::fogEnd);
}

ENG_COMPONENT(Camera);
ENG_COMPONENT(DirectionalLight);
ENG_COMPONENT(RenderSettings);

Camera* Camera::Main() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : e->FindAll<Camera>())
        if (c->Enabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

Mat4 Camera::View() const {
    const Transform& t = transform();
    // Unit scale keeps the object's own scale from stretching the picture.
    Mat4 world = Mat4::TRS(t.Position(), t.Rotation(), {1, 1, 1});
    // The flip comes after the inverse: a point 5 units ahead has z = 5 in camera space and leaves
    // with z = -5.
    return Mat4::Scaling({1, 1, -1}) * world.Inverse();
}

Mat4 Camera::Projection(float aspect) const {
    return Mat4::Perspective(fieldOfView, aspect > 0 ? aspect : 1.0f, nearClip, farClip);
}

Vec3 Camera::WorldToScreen(Vec3 world, int width, int height) const {
    float aspect = Aspect(width, height);
    Mat4 vp = Projection(aspect) * View();
    float x = vp.m[0] * world.x + vp.m[4] * world.y + vp.m[8] * world.z + vp.m[12];
    float y = vp.m[1] * world.x + vp.m[5] * world.y + vp.m[9] * world.z + vp.m[13];
    float w = vp.m[3] * world.x + vp.m[7] * world.y + vp.m[11] * world.z + vp.m[15];
    // A point level with the camera plane cannot be divided by w; the negative z marks it as not
    // in front.
    if (std::fabs(w) < 1e-8f) return {0, 0, -1};
    // Maps -1..1 to pixels: x / w = 0.5 on a width of 800 gives 600.
    return {(x / w * 0.5f + 0.5f) * float(width), (y / w * 0.5f + 0.5f) * float(height), w};
}

void Camera::ScreenRay(Vec2 pixel, int width, int height, Vec3& origin, Vec3& direction) const {
    float aspect = Aspect(width, height);
    float ndcX = width > 0 ? pixel.x / float(width) * 2 - 1 : 0;
    float ndcY = height > 0 ? pixel.y / float(height) * 2 - 1 : 0;
    // Half the view's height at distance 1, about 0.577 for 60 degrees.
    float tanHalf = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    // In camera space the display looks along +Z with +X right (the mirror of GL's −Z).
    Vec3 local{ndcX * tanHalf * aspect, ndcY * tanHalf, 1};
    origin = transform().Position();
    direction = (transform().Rotation() * local).Normalized();
}

Vec3 DirectionalLight::Direction() const { return transform().Forward(); }

}  // namespace eng
