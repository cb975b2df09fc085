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
    touches_.clear();
    points_.clear();
    trig_.clear();
}

void ContactTracker::BeginManifold() {
    firstPairOfManifold_ = touches_.size();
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
    size_t k = firstPairOfManifold_;
    while (k < touches_.size() && !(touches_[k].a == a && touches_[k].b == b)) ++k;
    if (k == touches_.size()) {
        Touch t;
        t.a = a;
        t.b = b;
        t.sa = zeroIsA ? side0 : side1;
        t.sb = zeroIsA ? side1 : side0;
        t.asleep = asleep;
        touches_.push_back(t);
    }
    if (!zeroIsA) point.normal = -point.normal;
    ++touches_[k].points;
    points_.push_back({uint32_t(k), point});
}

// Keeps the handles a pair already holds where its sides are the same objects as before.
void ContactTracker::Adopt(ContactPair& p, const Touch& t) {
    p.a = t.a;
    p.b = t.b;
    if (p.ca.get() != t.sa.collider) p.ca = t.sa.collider;
    if (p.cb.get() != t.sb.collider) p.cb = t.sb.collider;
    SceneObject* objA = t.sa.bodyObject ? t.sa.bodyObject : &t.sa.collider->object();
    SceneObject* objB = t.sb.bodyObject ? t.sb.bodyObject : &t.sb.collider->object();
    if (p.bodyObjA.get() != objA) p.bodyObjA = objA;
    if (p.bodyObjB.get() != objB) p.bodyObjB = objB;
    if (p.bodyA.get() != t.sa.body) p.bodyA = t.sa.body;
    if (p.bodyB.get() != t.sb.body) p.bodyB = t.sb.body;
}

void ContactTracker::Finish() {
    // Points of one touch, in the order they came: a counting pass puts each touch's together.
    firstPoint_.assign(touches_.size() + 1, 0);
    for (size_t t = 0; t < touches_.size(); ++t) firstPoint_[t + 1] = firstPoint_[t] + touches_[t].points;
    grouped_.resize(points_.size());
    {
        std::vector<uint32_t>& next = order_;
        next.assign(firstPoint_.begin(), firstPoint_.end() - 1);
        for (const TouchPoint& tp : points_) grouped_[next[tp.touch]++] = tp.point;
    }
    // Touches by pair key, manifold order kept within a pair; the last step's pairs are sorted
    // the same way, so one walk finds the pair each touch continues.
    order_.resize(touches_.size());
    for (size_t t = 0; t < touches_.size(); ++t) order_[t] = uint32_t(t);
    std::sort(order_.begin(), order_.end(), [this](uint32_t x, uint32_t y) {
        const Touch& tx = touches_[x];
        const Touch& ty = touches_[y];
        if (tx.a != ty.a) return tx.a < ty.a;
        if (tx.b != ty.b) return tx.b < ty.b;
        return x < y;
    });
    now_.clear();
    size_t j = 0;
    for (size_t i = 0; i < order_.size();) {
        const Touch& first = touches_[order_[i]];
        while (j < pairs_.size() && (pairs_[j].a < first.a || (pairs_[j].a == first.a && pairs_[j].b < first.b))) ++j;
        const bool continues = j < pairs_.size() && pairs_[j].a == first.a && pairs_[j].b == first.b;
        now_.emplace_back(continues ? std::move(pairs_[j]) : ContactPair{});
        ContactPair& p = now_.back();
        Adopt(p, first);
        p.asleep = true;
        p.points.clear();
        for (; i < order_.size() && touches_[order_[i]].a == first.a && touches_[order_[i]].b == first.b; ++i) {
            const uint32_t t = order_[i];
            p.asleep = p.asleep && touches_[t].asleep;
            p.points.insert(p.points.end(), grouped_.begin() + firstPoint_[t], grouped_.begin() + firstPoint_[t + 1]);
        }
        std::sort(p.points.begin(), p.points.end(),
                  [](const ContactPoint& x, const ContactPoint& y) { return x.distance < y.distance; });
    }

    std::sort(trig_.begin(), trig_.end(), byKey);
    trig_.erase(std::unique(trig_.begin(), trig_.end(), sameKey), trig_.end());

    // Both lists are sorted by key: one merge walk tells new, kept and gone pairs apart. A kept
    // pair's old record has handed its handles on and is only skipped.
    size_t i = 0;
    j = 0;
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
