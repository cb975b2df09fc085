/*
 * Exposes the navigation settings as a component and turns them into a checked NavigationConfig.
 * ToConfig copies the fields into a fresh config and passes it to SanitizeNavigationConfig, which
 * runs the numeric values through a Checker, logs each bad one and replaces it with its default.
 * Layers and tags are carried over unchecked.
 */
#include "platform/navigation/navigation_settings.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace eng {

// Lists the same fields that ToConfig copies. A new setting has to be added in both places, and
// given a range in SanitizeNavigationConfig if it is a number.
void NavigationSettings::Describe(Fields<NavigationSettings>& f) {
    f.Field("cellSize", &NavigationSettings::cellSize)
        .Field("cellHeight", &NavigationSettings::cellHeight)
        .Field("agentRadius", &NavigationSettings::agentRadius)
        .Field("agentHeight", &NavigationSettings::agentHeight)
        .Field("agentMaxClimb", &NavigationSettings::agentMaxClimb)
        .Field("agentMaxSlope", &NavigationSettings::agentMaxSlope)
        .Field("minRegionArea", &NavigationSettings::minRegionArea)
        .Field("mergeRegionArea", &NavigationSettings::mergeRegionArea)
        .Field("maxEdgeLength", &NavigationSettings::maxEdgeLength)
        .Field("maxSimplificationError", &NavigationSettings::maxSimplificationError)
        .Field("maxVertsPerPoly", &NavigationSettings::maxVertsPerPoly)
        .Field("detailSampleDistance", &NavigationSettings::detailSampleDistance)
        .Field("detailSampleMaxError", &NavigationSettings::detailSampleMaxError)
        .Field("snapRadius", &NavigationSettings::snapRadius)
        .Field("waypointSpacing", &NavigationSettings::waypointSpacing)
        .Field("queryNodePool", &NavigationSettings::queryNodePool)
        .Field("walkableLayers", &NavigationSettings::walkableLayers)
        .Field("obstacleTag", &NavigationSettings::obstacleTag)
        .Field("holeTag", &NavigationSettings::holeTag);
}

ENG_COMPONENT(NavigationSettings);

// Only the copy is corrected: the component keeps its out-of-range values, so each call logs them
// again.
NavigationConfig NavigationSettings::ToConfig() const {
    NavigationConfig c;
    c.cellSize = cellSize;
    c.cellHeight = cellHeight;
    c.agentRadius = agentRadius;
    c.agentHeight = agentHeight;
    c.agentMaxClimb = agentMaxClimb;
    c.agentMaxSlope = agentMaxSlope;
    c.minRegionArea = minRegionArea;
    c.mergeRegionArea = mergeRegionArea;
    c.maxEdgeLength = maxEdgeLength;
    c.maxSimplificationError = maxSimplificationError;
    c.maxVertsPerPoly = maxVertsPerPoly;
    c.detailSampleDistance = detailSampleDistance;
    c.detailSampleMaxError = detailSampleMaxError;
    c.snapRadius = snapRadius;
    c.waypointSpacing = waypointSpacing;
    c.queryNodePool = queryNodePool;
    c.walkableLayers = walkableLayers;
    c.obstacleTag = obstacleTag;
    c.holeTag = holeTag;
    SanitizeNavigationConfig(c, "'" + object().Name() + "' NavigationSettings");
    return c;
}

namespace {

// Remembers whether any value had to be replaced. It keeps a reference to the owner's name, so
// that string must outlive it.
class Checker {
public:
    explicit Checker(const std::string& owner) : owner_(owner) {}

    // A bad value is replaced by the default, not moved to the nearest bound: a cellSize of 20
    // becomes the default, not 10. NaN and infinities are refused too. loOpen excludes the lower
    // bound itself.
    void Float(float& v, float def, float lo, float hi, bool loOpen, const char* name) {
        bool ok = std::isfinite(v) && (loOpen ? v > lo : v >= lo) && v <= hi;
        if (ok) return;
        Log::Error(owner_, ": ", name, " = ", v, " is outside ", loOpen ? "(" : "[", lo, ", ", hi,
                   "]; using ", def);
        v = def;
        clean_ = false;
    }
    void Int(int& v, int def, int lo, int hi, const char* name) {
        if (v >= lo && v <= hi) return;
        Log::Error(owner_, ": ", name, " = ", v, " is outside [", lo, ", ", hi, "]; using ", def);
        v = def;
        clean_ = false;
    }
    bool Clean() const { return clean_; }

private:
    const std::string& owner_;
    bool clean_ = true;
};

}  // namespace

bool SanitizeNavigationConfig(NavigationConfig& c, const std::string& owner) {
    // A default-constructed config supplies the replacement values, so defaults are written in one
    // place only.
    const NavigationConfig d;
    Checker k(owner);
    // The cell sizes must stay above zero because Build divides lengths by them.
    k.Float(c.cellSize, d.cellSize, 0.01f, 10.0f, false, "cellSize");
    k.Float(c.cellHeight, d.cellHeight, 0.005f, 10.0f, false, "cellHeight");
    k.Float(c.agentRadius, d.agentRadius, 0.0f, 100.0f, false, "agentRadius");
    // The lower bound is open: an agent may have no radius, but must have some height.
    k.Float(c.agentHeight, d.agentHeight, 0.0f, 1000.0f, true, "agentHeight");
    k.Float(c.agentMaxClimb, d.agentMaxClimb, 0.0f, 1000.0f, false, "agentMaxClimb");
    // Stopping short of 90 degrees keeps the cosine that Build compares normals with above zero.
    k.Float(c.agentMaxSlope, d.agentMaxSlope, 0.0f, 89.9f, false, "agentMaxSlope");
    k.Int(c.minRegionArea, d.minRegionArea, 0, 1 << 20, "minRegionArea");
    k.Int(c.mergeRegionArea, d.mergeRegionArea, 0, 1 << 20, "mergeRegionArea");
    k.Float(c.maxEdgeLength, d.maxEdgeLength, 0.0f, 10000.0f, false, "maxEdgeLength");
    k.Float(c.maxSimplificationError, d.maxSimplificationError, 0.0f, 100.0f, false, "maxSimplificationError");
    // The upper limit matches the polygon size Detour is built for, which Build also clamps to.
    k.Int(c.maxVertsPerPoly, d.maxVertsPerPoly, 3, 6, "maxVertsPerPoly");
    // Recast's detail pass crashes at 0 and runs out of stack just below one cell.
    k.Float(c.detailSampleDistance, d.detailSampleDistance, 1.0f, 1000.0f, false, "detailSampleDistance");
    k.Float(c.detailSampleMaxError, d.detailSampleMaxError, 0.0f, 1000.0f, false, "detailSampleMaxError");
    // Zero is excluded because SnapRef would then accept only points exactly above or below the
    // mesh.
    k.Float(c.snapRadius, d.snapRadius, 0.0f, 1000.0f, true, "snapRadius");
    // A tiny spacing would turn one path into millions of points.
    k.Float(c.waypointSpacing, d.waypointSpacing, 0.01f, 1000.0f, false, "waypointSpacing");
    // Detour's default node indices are 16 bits wide, which sets the upper limit. The value also
    // sizes the query buffers in NavMesh: at 65535, straight_ takes 196,611 floats.
    k.Int(c.queryNodePool, d.queryNodePool, 16, 65535, "queryNodePool");
    // False means that something was replaced; the config can be used either way.
    return k.Clean();
}

}  // namespace eng
