#include "engine/physics/contact_tracker.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

constexpr auto byKey = [](const auto& x, const auto& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
constexpr auto sameKey = [](const auto& x, const auto& y) { return x.a == y.a && x.b == y.b; };

Ref<SceneObject> BodyObjectOf(const ContactSide& s) {
    return s.bodyObject ? Ref<SceneObject>(s.bodyObject) : Ref<SceneObject>(&s.collider->object());
}

}  // namespace

void ContactTracker::BeginStep() {
    now_.clear();
    trig_.clear();
}

void ContactTracker::BeginManifold() {
    firstPairOfManifold_ = now_.size();
    firstTriggerOfManifold_ = trig_.size();
}

void ContactTracker::AddTrigger(const ContactSide& solid, const ContactSide& trigger) {
    const uint64_t a = std::min(solid.id, trigger.id), b = std::max(solid.id, trigger.id);
    for (size_t k = firstTriggerOfManifold_; k < trig_.size(); ++k)
        if (trig_[k].a == a && trig_[k].b == b) return;
    TriggerPair s;
    s.a = a;
    s.b = b;
    s.solid = solid.collider;
    s.trigger = trigger.collider;
    s.solidBodyObj = BodyObjectOf(solid);
    s.triggerBodyObj = BodyObjectOf(trigger);
    trig_.push_back(std::move(s));
}

void ContactTracker::AddContact(const ContactSide& side0, const ContactSide& side1, ContactPoint point, bool asleep) {
    const bool zeroIsA = side0.id < side1.id;
    const uint64_t a = std::min(side0.id, side1.id), b = std::max(side0.id, side1.id);
    ContactPair* pair = nullptr;
    for (size_t k = firstPairOfManifold_; k < now_.size() && !pair; ++k)
        if (now_[k].a == a && now_[k].b == b) pair = &now_[k];
    if (!pair) {
        const ContactSide& sa = zeroIsA ? side0 : side1;
        const ContactSide& sb = zeroIsA ? side1 : side0;
        ContactPair p;
        p.a = a;
        p.b = b;
        p.ca = sa.collider;
        p.cb = sb.collider;
        p.bodyObjA = BodyObjectOf(sa);
        p.bodyObjB = BodyObjectOf(sb);
        p.bodyA = sa.body;
        p.bodyB = sb.body;
        p.asleep = asleep;
        now_.push_back(std::move(p));
        pair = &now_.back();
    }
    if (!zeroIsA) point.normal = -point.normal;
    pair->points.push_back(point);
}

void ContactTracker::Finish() {
    std::sort(now_.begin(), now_.end(), byKey);
    std::sort(trig_.begin(), trig_.end(), byKey);
    for (size_t k = 1; k < now_.size();) {
        if (sameKey(now_[k - 1], now_[k])) {
            now_[k - 1].points.insert(now_[k - 1].points.end(), now_[k].points.begin(), now_[k].points.end());
            now_[k - 1].asleep = now_[k - 1].asleep && now_[k].asleep;
            now_.erase(now_.begin() + std::ptrdiff_t(k));
        } else {
            ++k;
        }
    }
    trig_.erase(std::unique(trig_.begin(), trig_.end(), sameKey), trig_.end());
    for (auto& p : now_)
        std::sort(p.points.begin(), p.points.end(), [](const ContactPoint& x, const ContactPoint& y) { return x.distance < y.distance; });

    // Both lists are sorted by key: one merge walk tells new, kept and gone pairs apart.
    size_t i = 0, j = 0;
    while (i < now_.size() || j < pairs_.size()) {
        if (j >= pairs_.size() || (i < now_.size() && byKey(now_[i], pairs_[j]))) {
            contacts_.push_back({ContactPhase::Begin, &now_[i++]});
        } else if (i >= now_.size() || byKey(pairs_[j], now_[i])) {
            contacts_.push_back({ContactPhase::End, &pairs_[j++]});
        } else {
            if (!now_[i].asleep) contacts_.push_back({ContactPhase::Stay, &now_[i]});
            ++i;
            ++j;
        }
    }
    i = j = 0;
    while (i < trig_.size()) {
        if (j >= triggers_.size() || byKey(trig_[i], triggers_[j])) triggerEntries_.push_back(&trig_[i++]);
        else if (byKey(triggers_[j], trig_[i])) ++j;
        else {
            ++i;
            ++j;
        }
    }
}

void ContactTracker::EndStep() {
    contacts_.clear();
    triggerEntries_.clear();
    // A pair that lost one collider during delivery stays, so its survivor hears the end next
    // step; one that lost both has no one left to tell.
    std::erase_if(now_, [](const ContactPair& p) { return !p.ca && !p.cb; });
    std::erase_if(trig_, [](const TriggerPair& t) { return !t.solid || !t.trigger; });
    pairs_.swap(now_);
    triggers_.swap(trig_);
}

}  // namespace eng
