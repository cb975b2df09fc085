#include "platform/navigation/path_resample.h"

#include <cmath>

namespace eng {

namespace {

struct D3 {
    double x, y, z;
};
D3 ToD(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 ToF(D3 v) { return {float(v.x), float(v.y), float(v.z)}; }
D3 Sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double DotD(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr double kMergeDistance = 1e-4;

}  // namespace

std::vector<Vec3> ResamplePolyline(const std::vector<Vec3>& corners, float spacing, size_t maxPoints) {
    std::vector<Vec3> out;
    if (corners.empty() || !(spacing > 0) || !std::isfinite(spacing) || maxPoints < 2) return out;
    const double s = spacing;
    const double s2 = s * s;
    out.push_back(corners.front());
    // The walk: the last emitted point `cur`, and a position on segment i (from `a` to
    // corners[i + 1]). Everything between cur and that position lies closer than `spacing`
    // to cur, so the next point is the first place beyond it at exactly `spacing`.
    D3 cur = ToD(corners.front());
    D3 a = cur;
    size_t i = 0;
    while (i + 1 < corners.size()) {
        const D3 b = ToD(corners[i + 1]);
        const D3 d = Sub(b, a);
        const double dd = DotD(d, d);
        if (dd <= 0) {
            ++i;
            a = b;
            continue;
        }
        // |a + t·d − cur|² = s² has exactly one root t > 0 while |a − cur| < s.
        const D3 w = Sub(a, cur);
        const double wd = DotD(w, d);
        const double c = DotD(w, w) - s2;
        const double disc = std::max(0.0, wd * wd - dd * c);
        const double t = (-wd + std::sqrt(disc)) / dd;
        if (t <= 1.0) {
            const D3 q{a.x + t * d.x, a.y + t * d.y, a.z + t * d.z};
            if (out.size() + 1 >= maxPoints) return {};
            out.push_back(ToF(q));
            cur = ToD(out.back());  // measure from the point as stored
            a = q;
        } else {
            ++i;
            a = b;
        }
    }
    // The last corner is now within `spacing` of cur.
    const D3 end = ToD(corners.back());
    const D3 rest = Sub(end, cur);
    if (out.size() > 1 && DotD(rest, rest) < kMergeDistance * kMergeDistance)
        out.back() = corners.back();
    else
        out.push_back(corners.back());
    return out;
}

}  // namespace eng
