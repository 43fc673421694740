// What the viewer flies through: a world draws itself for a frame view,
// and says what it holds. The built-in city is one world; a scene loaded
// from a file is another. Both are culled the same way, one frustum against
// one box per draw item, so that their frame counts mean the same.
//
// Handedness and winding. A world's coordinates are the camera library's:
// left-handed, +x right, +y up and +z ahead at the identity view. The
// projection mirrors nothing (see gl_convention.h), so what is counter-
// clockwise in the image is counter-clockwise on screen to GL, and every
// world draws with glFrontFace(GL_CCW): front faces are those whose corners
// run counter-clockwise as the viewer sees them.
//
// Data made in a right-handed frame (glTF: +y up, -z ahead) comes in with z
// mirrored (FromRightHanded). That change of frame keeps every image as it
// was, so its counter-clockwise front faces stay counter-clockwise on screen
// and the winding does not change. What does flip is the cross product: in
// the left-handed frame the edges' cross product (b - a) x (c - a) of a
// front face points away from the viewer, so a normal computed from the
// edges is its negation (FrontNormal); normals read from the file are
// mirrored like positions. A node whose own matrix mirrors (negative
// determinant) does show its faces mirrored: it draws with the winding
// FrontFaceFor gives.
#ifndef QXCAM_VIEWER_WORLD_H
#define QXCAM_VIEWER_WORLD_H

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "gl_convention.h"
#include "path_knots.h"
#include "qxCam.h"

// An axis-aligned box in world space.
struct Bounds {
    qxVec3 min{0.0f, 0.0f, 0.0f};
    qxVec3 max{0.0f, 0.0f, 0.0f};
};

// What one frame submitted: vertices are the vertices of every mesh drawn
// (a box's 24 per instance, a terrain chunk's grid), faces its triangles,
// draw calls the glDraw* calls.
struct FrameCounts {
    unsigned long vertices = 0;
    unsigned long faces = 0;
    unsigned long drawCalls = 0;
};

// The light and air of a world, shared with the sky so that far ground fades
// into the horizon. sun points towards the sun (unit length).
struct Atmosphere {
    float sun[3] = {0.0f, 1.0f, 0.0f};
    float fogColor[3] = {0.74f, 0.80f, 0.86f};
    float fogDensity = 0.0f; // exp(-(distance * density)^2) of the colour is kept
};

// The viewer's daylight, the same in every world: the sun low, towards -x,
// up and -z (behind the start of the sample flight), the default fog colour,
// and the world's own fog density.
Atmosphere Daylight(float fogDensity);

// One frame as a world draws it.
struct FrameView {
    qxMatrix4 view{};    // the library's row-vector view matrix
    GlMatrix projection; // GL's column-major projection for that view
    Frustum frustum;     // what the projection sees
    qxVec3 camera{0.0f, 0.0f, 0.0f};
    bool cull = true; // false in the warm-up pass: every item is drawn
};

// Whether an item of the world with these bounds is to be drawn this frame.
inline bool ShouldDraw(const FrameView& view, const Bounds& box)
{
    return !view.cull || FrustumMayContain(view.frustum, box.min, box.max);
}

enum class Winding { CounterClockwise, Clockwise };

// The front-face winding of an item drawn with a model matrix of this
// determinant: clockwise when the matrix mirrors.
Winding FrontFaceFor(double modelDeterminant);

// glFrontFace for the winding.
void UseFrontFace(Winding winding);

// The state every World::Draw starts from: depth tested (less), back faces
// culled, counter-clockwise fronts.
void BeginWorldDraw();

// A point or direction of a right-handed frame (glTF) in the viewer's world.
inline qxVec3 FromRightHanded(const qxVec3& v)
{
    return qxVec3{v.x, v.y, -v.z};
}

// The unit normal of the side from which a, b, c run counter-clockwise on
// screen, in the viewer's left-handed world: -(b - a) x (c - a), normalised.
// The zero vector for a triangle without area.
qxVec3 FrontNormal(const qxVec3& a, const qxVec3& b, const qxVec3& c);

class World {
  public:
    virtual ~World() = default;

    // The box that holds everything the world draws. The projection takes
    // its near and far planes from it (NearFarPlanes).
    virtual Bounds GetBounds() const = 0;

    virtual Atmosphere GetAtmosphere() const = 0;

    // Where free flight starts, and which way it looks.
    virtual KnotRecord StartPose() const = 0;

    // Free flight's speed in units per second (Shift flies faster still).
    virtual float FreeFlightSpeed() const = 0;

    // Draws the items the frame view may see (all of them when view.cull is
    // false) into the bound framebuffer, depth-tested against what is
    // there, and adds what it submitted to `counts`. Leaves depth testing and
    // back-face culling on, and no vertex array bound.
    virtual void Draw(const FrameView& view, FrameCounts& counts) = 0;

    // What the world is, for a run's provenance: at least "kind", and the
    // hash of every file it was made from.
    virtual nlohmann::ordered_json Describe() const = 0;
};

#endif
