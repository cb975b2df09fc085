// Small physics scenes built in code.
#pragma once

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "support/harness.h"

namespace test {

// `top` is the middle of the upper face, not the centre of the box. There is no rigid body, so the
// floor stays put.
inline eng::SceneObject* Floor(eng::Engine& e, eng::Vec3 size = {40, 1, 40}, eng::Vec3 top = {0, 0, 0}) {
    auto* o = e.CreateObject("Floor");
    // Lowered by half the height: a floor 1 high with its top at 0 has its centre at -0.5.
    o->transform().SetPosition(top - eng::Vec3(0, size.y * 0.5f, 0));
    o->AddComponent<eng::BoxCollider>()->size = size;
    return o;
}

// `pos` is the centre, so a unit box resting on the default floor has y 0.5.
inline eng::RigidBody* BoxBody(eng::Engine& e, const char* name, eng::Vec3 pos, eng::Vec3 size = {1, 1, 1},
                               float mass = 1) {
    auto* o = e.CreateObject(name);
    o->transform().SetPosition(pos);
    // Inactive until the collider, its size and the mass are set.
    o->SetActive(false);
    o->AddComponent<eng::BoxCollider>()->size = size;
    auto* b = o->AddComponent<eng::RigidBody>();
    b->SetMass(mass);
    o->SetActive(true);
    return b;
}

// Built in the same order as BoxBody, for the same reason.
inline eng::RigidBody* SphereBody(eng::Engine& e, const char* name, eng::Vec3 pos, float radius = 0.5f, float mass = 1) {
    auto* o = e.CreateObject(name);
    o->transform().SetPosition(pos);
    o->SetActive(false);
    o->AddComponent<eng::SphereCollider>()->radius = radius;
    auto* b = o->AddComponent<eng::RigidBody>();
    b->SetMass(mass);
    o->SetActive(true);
    return b;
}

}  // namespace test
