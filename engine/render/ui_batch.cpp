/*
 * Collects a frame's triangles in one vertex list and cuts it into runs. Use picks the run, and
 * Triangle appends to the list's end and counts in the last run, so each run covers an unbroken
 * span.
 */
#include "engine/render/ui_batch.h"

namespace eng {

void UiBatch::Use(UiSpace space, const Texture* texture, const UiClipRect* clip) {
    UiRun next;
    next.space = space;
    next.texture = texture;
    next.clipped = clip != nullptr;
    if (clip) next.clip = *clip;
    next.firstVertex = uint32_t(vertices.size());
    if (!runs.empty()) {
        UiRun& last = runs.back();
        if (last.space == space && last.texture == texture && last.clipped == next.clipped &&
            (!next.clipped || last.clip == next.clip))
            return;
        // A run that never got a triangle is taken over rather than left empty.
        if (last.vertexCount == 0) {
            // No vertex was added since that run was opened, so firstVertex is the same in both.
            last = next;
            return;
        }
    }
    runs.push_back(next);
}

void UiBatch::Triangle(const UiVertex& a, const UiVertex& b, const UiVertex& c) {
    // Triangles sent before any Use get an unclipped screen run in plain colour.
    if (runs.empty()) Use(UiSpace::Screen, nullptr);
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    runs.back().vertexCount += 3;
}

void UiBatch::Quad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
}

}  // namespace eng
