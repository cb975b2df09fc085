// Camera, directional light and per-scene look (sky, fog, ambient).
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/matrix.h"

namespace eng {

// Perspective camera posed by its transform. The display is left-handed: the view matrix is
// diag(1, 1, −1)·inverse(camera world), so a camera looking along +Z shows +X on the right.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 200.0f;
    int depth = 0;  // the highest enabled camera draws

    static void Describe(Fields<Camera>& f);
    static Camera* Main();

    Mat4 View() const;
    Mat4 Projection(float aspect) const;
    // Width over height of a drawable (1 when it has no height), the aspect every view of a
    // frame is projected with.
    static float Aspect(int width, int height) { return height > 0 ? float(width) / float(height) : 1.0f; }
    // World point to drawable pixels (x right, y up); z > 0 when in front.
    Vec3 WorldToScreen(Vec3 world, int width, int height) const;
    // Ray through a pixel (y up).
    void ScreenRay(Vec2 pixel, int width, int height, Vec3& origin, Vec3& direction) const;
};

class DirectionalLight : public Component {
public:
    Color color = Color::White();
    float intensity = 0.85f;
    bool shadows = true;
    float shadowStrength = 0.6f;
    float shadowDistance = 20.0f;  // half-size of the shadowed area around the camera's focus
    static void Describe(Fields<DirectionalLight>& f);
    Vec3 Direction() const;  // the way the light travels: the transform's forward
};

class RenderSettings : public Component {
public:
    Color skyColor{0.55f, 0.78f, 0.95f, 1};
    Color ambientColor{0.42f, 0.44f, 0.5f, 1};
    bool fog = false;
    Color fogColor{0.75f, 0.85f, 0.95f, 1};
    float fogStart = 20.0f;
    float fogEnd = 60.0f;
    static void Describe(Fields<RenderSettings>& f);
};

}  // namespace eng
