/*
 * Turns a glTF asset's camera animation into the knots of a flight in the library's left-handed
 * frame. A reader object does its loading in the constructor: it parses the model, picks a node
 * and an animation, and reads the channels that move that node or its parents into checked tracks.
 * A single request then either takes the knots marked in the animation's extras or makes a list of
 * times, from the key times or from equal distances along the path. At each time it samples the
 * tracks, multiplies the transforms from the root down to the node, mirrors the result in z and
 * narrows it to 32-bit floats. Input that cannot be used ends in an error naming the asset.
 */
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include <fmt/format.h>

#include "flight/camera.h"
#include "formats/gltf_camera.h"
#include "gltf_model.h"
#include "message_text.h"
#include "tool_error.h"

namespace {

// The choice also fixes how many values a key has: one for Step and Linear, three for CubicSpline.
enum class Interpolation { Step, Linear, CubicSpline };

// One animation channel's sampler, read and checked.
struct Track {
    std::vector<float> times; // strictly rising
    std::vector<float>
        values; // `width` per element; CUBICSPLINE: in-tangent, value, out-tangent per key
    std::size_t width = 3; // 3 (translation, scale) or 4 (rotation)
    Interpolation interpolation = Interpolation::Linear;
    // The key the last sample lay after: samples taken at rising times
    // walk forward from it rather than search the times again.
    mutable std::size_t cursor = 0;
};

// The last key at or before t, for t strictly inside the track's times.
std::size_t KeyBefore(const Track& track, double t)
{
    // The cursor is written even through a const Track, so one Track must not be sampled from two
    // threads at once.
    std::size_t& k = track.cursor;
    // The cursor can be kept only while its key is not past t. A new pass that starts again at
    // earlier times fails this test and is answered by the binary search instead.
    if (k + 1 >= track.times.size() || track.times[k] > t) {
        // upper_bound finds the first key after t, so the one before it is at or before t. With
        // times 0, 1, 3 and t = 1 it finds index 2, giving key 1. As t lies after the first key,
        // the subtraction cannot go below 0.
        k = static_cast<std::size_t>(std::upper_bound(track.times.begin(), track.times.end(), t) -
                                     track.times.begin() - 1);
        return k;
    }
    // No bounds test is needed: t is below the last key time, so the walk stops before k + 1 runs
    // off the end.
    while (track.times[k + 1] <= t)
        ++k;
    return k;
}

// The channels of the animation read, on one node.
struct NodeTracks {
    // Null means that the animation leaves this property alone, and the node's own stored value
    // holds. The pointers lead into CameraReader::tracks_.
    const Track* translation = nullptr;
    const Track* rotation = nullptr;
    const Track* scale = nullptr;
};

using Vec4 = std::array<double, 4>;

Vec4 Normalized4(const Vec4& q)
{
    const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A zero, infinite or NaN length cannot be divided out, so such a quaternion becomes the
    // identity rotation rather than spreading NaN through the matrices.
    if (!(len > 0.0) || !std::isfinite(len))
        return {0, 0, 0, 1};
    return {q[0] / len, q[1] / len, q[2] / len, q[3] / len};
}

// Both quaternions must be of unit length, since their dot product is taken as the cosine of the
// angle between them; s runs from 0 at a to 1 at b.
Vec4 Slerp(const Vec4& a, Vec4 b, double s)
{
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // q and -q are the same rotation, so flipping b changes only the route and keeps the angle at
    // most 90 degrees in quaternion space.
    if (dot < 0.0) { // the short way round
        b = {-b[0], -b[1], -b[2], -b[3]};
        dot = -dot;
    }
    double wa = 1.0 - s, wb = s;
    // For nearly equal rotations sin(theta) approaches 0 and the division would lose its meaning,
    // so the plain linear weights stay. This also keeps a dot product that rounding pushed above 1
    // away from acos, which would return NaN.
    if (dot < 0.9999999) {
        const double theta = std::acos(dot);
        wa = std::sin(wa * theta) / std::sin(theta);
        wb = std::sin(wb * theta) / std::sin(theta);
    }
    return Normalized4({wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2],
                        wa * a[3] + wb * b[3]});
}

// The track's value at time t (held before its first and after its last
// key), `width` components in a Vec4.
Vec4 Sample(const Track& track, double t)
{
    const std::size_t n = track.times.size();
    const bool cubic = track.interpolation == Interpolation::CubicSpline;
    const bool rotation = track.width == 4;
    // Element `part` of key k: for CUBICSPLINE 0 is the in-tangent, 1 the
    // value and 2 the out-tangent; other samplers have only the value.
    auto element = [&](std::size_t k, std::size_t part) {
        // Three elements lie together per cubic key. For a cubic rotation, the value of key 2
        // starts at (3 * 2 + 1) * 4 = 28; for a linear one at 2 * 4 = 8.
        const std::size_t at = (cubic ? 3 * k + part : k) * track.width;
        Vec4 v{0, 0, 0, 0};
        for (std::size_t c = 0; c < track.width; ++c)
            v[c] = track.values[at + c];
        return v;
    };
    // Rotations leave as unit quaternions, because blending or rounding may have changed their
    // length; other tracks pass through as they are.
    auto finish = [&](const Vec4& v) { return rotation ? Normalized4(v) : v; };
    // These two tests also settle a track with a single key, whose first and last times are equal.
    // What gets past them lies strictly between two keys, as KeyBefore requires.
    if (t <= track.times.front())
        return finish(element(0, 1));
    if (t >= track.times.back())
        return finish(element(n - 1, 1));
    const std::size_t k = KeyBefore(track, t);
    const double t0 = track.times[k], t1 = track.times[k + 1];
    const double td = t1 - t0;
    // Key times rise strictly, as ReadTrack checks, so td is above 0 and s lies from 0 up to but
    // not including 1.
    const double s = (t - t0) / td;
    switch (track.interpolation) {
    case Interpolation::Step:
        return finish(element(k, 1));
    case Interpolation::Linear: {
        const Vec4 a = element(k, 1), b = element(k + 1, 1);
        if (rotation)
            return Slerp(Normalized4(a), Normalized4(b), s);
        return {a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s, a[2] + (b[2] - a[2]) * s, 0};
    }
    case Interpolation::CubicSpline:
        break;
    }
    // The cubic Hermite weights. Halfway, at s = 0.5, they are h00 = h01 = 0.5, h10 = 0.125 and
    // h11 = -0.125: the mean of the two values, bent by the tangents.
    const double s2 = s * s, s3 = s2 * s;
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
    const double h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // The segment leaves key k by its out-tangent (part 2) and arrives at key k + 1 by that key's
    // in-tangent (part 0).
    const Vec4 v0 = element(k, 1), b0 = element(k, 2);
    const Vec4 v1 = element(k + 1, 1), a1 = element(k + 1, 0);
    Vec4 p;
    // Tangents are slopes per second, hence the factor td. For tracks of width 3 the fourth
    // component is 0 in each term and stays 0.
    for (std::size_t c = 0; c < 4; ++c)
        p[c] = h00 * v0[c] + h10 * td * b0[c] + h01 * v1[c] + h11 * td * a1[c];
    return finish(p);
}

// Kept in doubles until ToRecord narrows it, so that loops are judged before rounding to 32 bits.
struct Knot {
    Vec3d position;  // library frame
    Vec3d direction; // library frame, of unit length
};

// Whether two knots differ only by rounding: positions within 1e-6 of
// their size (or of 1), directions within 1e-6.
bool SamePlace(const Knot& a, const Knot& b)
{
    // The tolerance grows with the distance from the origin: two positions about 5000 units out
    // may differ by 0.005, while near the origin the limit stays at 1e-6.
    const double size = std::max({1.0, Length(a.position), Length(b.position)});
    const Vec3d dp{a.position.x - b.position.x, a.position.y - b.position.y,
                   a.position.z - b.position.z};
    const Vec3d dd{a.direction.x - b.direction.x, a.direction.y - b.direction.y,
                   a.direction.z - b.direction.z};
    return Length(dp) <= 1e-6 * size && Length(dd) <= 1e-6;
}

// Holds the loaded model and what was chosen from it. It must not be copied: the copy's
// nodeTracks_ would still point into the tracks_ of the first object.
class CameraReader {
  public:
    // Options are checked before the asset is parsed. After that the order is fixed: ChooseNode
    // walks parents_, and ReadTracks needs the node and the animation that ChooseNode sets.
    CameraReader(const std::string& bytes, const std::string& shownName,
                 const GltfKnotOptions& options)
        : shown_(shownName), options_(options)
    {
        if (options.every && !(std::isfinite(*options.every) && *options.every > 0.0))
            FailFile(shownName, fmt::format("--every {}: the distance must be finite and above 0",
                                            *options.every));
        if (options.knots && *options.knots < 1)
            FailFile(shownName, fmt::format("--knots {}: give at least 1", *options.knots));
        GltfLoadOptions load;
        load.baseDir = options.baseDir;
        load.externalFiles = options.externalFiles;
        std::string error;
        std::vector<std::string> warnings;
        // Warnings are collected because the loader asks for a place to put them; they are not
        // shown, and only a failed load stops the reading.
        if (!LoadGltf(bytes, load, &model_, &error, &warnings))
            Fail("not a glTF 2.0 asset that can be read: " + error);
        if (!GltfNodeParents(model_, &parents_, &error))
            Fail(error);
        ChooseNode();
        ReadTracks();
    }

    // Marks are tried only when neither --every nor --knots asks for other positions. If they are
    // missing or do not match, the knots come from the key times.
    ParsedKnots Knots(std::string* origin)
    {
        ParsedKnots parsed;
        const bool resample = options_.every || options_.knots;
        if (!resample && MarkedKnots(&parsed.knots, origin)) {
            parsed.lines.assign(parsed.knots.size(), 0);
            return parsed;
        }
        // Both ways yield rising times, which lets the tracks' cursors walk forward while the
        // camera is evaluated.
        const std::vector<double> times = resample ? SpreadTimes(origin) : KeyTimes(origin);
        std::vector<Knot> knots;
        for (double t : times) {
            knots.push_back(CameraAt(t));
            parsed.knots.push_back(ToRecord(knots.back(), t));
        }
        // An animation that ends where it began (to rounding, as a 3D tool
        // leaves a loop) ends on the closing copy, which the recording adds.
        if (knots.size() >= 2 && SamePlace(knots.front(), knots.back()))
            parsed.knots.back() = parsed.knots.front();
        parsed.lines.assign(parsed.knots.size(), 0);
        return parsed;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        FailFile(shown_, what);
    }

    // An unnamed node is told by its index, such as "node 3", so that messages can still point to
    // it.
    std::string NodeLabel(int node) const
    {
        const std::string& name = model_.nodes[static_cast<std::size_t>(node)].name;
        return name.empty() ? "node " + std::to_string(node) : "node " + QuotedValue(name);
    }

    // ParentsAt relies on this order: it runs through the list backwards and leaves out the first
    // entry, the node itself.
    std::vector<int> Chain(int node) const // the node and its parents, the node first
    {
        std::vector<int> chain;
        for (int n = node; n != -1; n = parents_[static_cast<std::size_t>(n)])
            chain.push_back(n);
        return chain;
    }

    // Channels with another target, such as morph weights, do not change a transform and are
    // passed over.
    static bool MovesNode(const tinygltf::AnimationChannel& channel)
    {
        return channel.target_path == "translation" || channel.target_path == "rotation" ||
               channel.target_path == "scale";
    }

    // The first animation with a channel that moves one of `chain`, or -1.
    int AnimationMoving(const std::vector<int>& chain) const
    {
        // Animations are tried in index order, and a channel on a parent counts as much as one on
        // the node itself.
        for (std::size_t a = 0; a < model_.animations.size(); ++a)
            for (const tinygltf::AnimationChannel& channel : model_.animations[a].channels)
                if (MovesNode(channel) &&
                    std::find(chain.begin(), chain.end(), channel.target_node) != chain.end())
                    return static_cast<int>(a);
        return -1;
    }

    // Per node, whether an animation moves it or one of its parents: each
    // node is looked at once, however deep the tree.
    std::vector<bool> MovedNodes() const
    {
        const std::size_t count = model_.nodes.size();
        // kUnknown becomes kStill or kMoved once a node is settled, and a settled node is not
        // walked through again.
        enum : unsigned char { kUnknown, kStill, kMoved };
        std::vector<unsigned char> state(count, kUnknown);
        for (const tinygltf::Animation& animation : model_.animations)
            for (const tinygltf::AnimationChannel& channel : animation.channels)
                if (MovesNode(channel) && channel.target_node >= 0 &&
                    static_cast<std::size_t>(channel.target_node) < count)
                    state[static_cast<std::size_t>(channel.target_node)] = kMoved;
        std::vector<std::size_t> walk;
        for (std::size_t n = 0; n < count; ++n) {
            // Up to the first node whose answer is known (or past the root),
            // then that answer for every node on the way.
            std::size_t at = n;
            // Say A is a moved root, B its child and C the child of B. Starting from C, the walk
            // collects C and B and stops at A, whose kMoved is then given to both.
            while (state[at] == kUnknown) {
                walk.push_back(at);
                if (parents_[at] == -1)
                    break;
                at = static_cast<std::size_t>(parents_[at]);
            }
            // The state is still unknown here only when the walk ended at a root that no channel
            // moves; then the whole walk stands still.
            const unsigned char answer =
                state[at] == kUnknown ? static_cast<unsigned char>(kStill) : state[at];
            for (std::size_t w : walk)
                state[w] = answer;
            walk.clear();
        }
        std::vector<bool> moved(count);
        for (std::size_t n = 0; n < count; ++n)
            moved[n] = state[n] == kMoved;
        return moved;
    }

    // Sets node_ and animation_ together, or throws; the methods that index with them rely on both
    // being valid.
    void ChooseNode()
    {
        if (!options_.node.empty()) {
            // The loop stops at the first match, so among nodes of the same name the one with the
            // lowest index is read.
            for (std::size_t n = 0; n < model_.nodes.size() && node_ < 0; ++n)
                if (model_.nodes[n].name == options_.node)
                    node_ = static_cast<int>(n);
            if (node_ < 0)
                Fail("no node is named " + QuotedValue(options_.node));
            animation_ = AnimationMoving(Chain(node_));
            if (animation_ < 0)
                Fail(NodeLabel(node_) + " is not animated: no animation moves it or its parents");
            return;
        }
        const std::vector<bool> moved = MovedNodes();
        int firstCamera = -1;
        for (std::size_t n = 0; n < model_.nodes.size(); ++n) {
            const tinygltf::Node& node = model_.nodes[n];
            // A camera index outside the model's list is treated as no camera at all.
            if (node.camera < 0 || static_cast<std::size_t>(node.camera) >= model_.cameras.size())
                continue;
            // Remembered for the error message, which tells an asset without any camera node from
            // one whose cameras stand still.
            if (firstCamera < 0)
                firstCamera = static_cast<int>(n);
            if (moved[n]) {
                node_ = static_cast<int>(n);
                // Cannot give -1 here: moved[n] is set only when some channel moves the node or
                // one of its parents.
                animation_ = AnimationMoving(Chain(node_));
                return;
            }
        }
        if (firstCamera < 0)
            Fail("no node holds a camera; name the node to read with --node");
        Fail("no animation moves the camera (" + NodeLabel(firstCamera) +
             " or any other camera node, nor their parents)");
    }

    // Copies a sampler's keys out of the buffers and checks what Sample and KeyBefore depend on:
    // at least one key, rising times and the right number of values. The label opens each error
    // message.
    Track ReadTrack(const tinygltf::AnimationSampler& sampler, const std::string& path,
                    const std::string& label) const
    {
        Track track;
        track.width = path == "rotation" ? 4 : 3;
        if (sampler.interpolation == "STEP")
            track.interpolation = Interpolation::Step;
        else if (sampler.interpolation == "CUBICSPLINE")
            track.interpolation = Interpolation::CubicSpline;
        else if (sampler.interpolation == "LINEAR" || sampler.interpolation.empty())
            track.interpolation = Interpolation::Linear;
        else
            Fail(label + ": unknown interpolation " + QuotedValue(sampler.interpolation));
        std::string error;
        if (!ReadAccessorFloats(model_, sampler.input, 1, false, &track.times, &error))
            Fail(label + " times: " + error);
        if (!ReadAccessorFloats(model_, sampler.output, static_cast<int>(track.width),
                                path == "rotation", &track.values, &error))
            Fail(label + " values: " + error);
        if (track.times.empty())
            Fail(label + " has no key times");
        // The negated comparison also turns down NaN, which compares false with everything. An
        // equal time would make a segment of zero length, and a falling one would break the binary
        // search and the merging of key times.
        for (std::size_t k = 1; k < track.times.size(); ++k)
            if (!(track.times[k] > track.times[k - 1]))
                Fail(fmt::format("{}: key time {} ({}) does not rise above the one before ({})",
                                 label, k, track.times[k], track.times[k - 1]));
        // Four keys need 4 elements for STEP and LINEAR but 12 for CUBICSPLINE. Without this check
        // Sample could read past the end of the values.
        const std::size_t perKey = track.interpolation == Interpolation::CubicSpline ? 3 : 1;
        const std::size_t elements = track.values.size() / track.width;
        if (elements != perKey * track.times.size())
            Fail(fmt::format("{}: {} values for {} key times; {} needs {}", label, elements,
                             track.times.size(),
                             sampler.interpolation.empty() ? "LINEAR" : sampler.interpolation,
                             perKey * track.times.size()));
        return track;
    }

    // Reads the chosen animation's channels on the node and its parents
    // (the first channel of each node and property counts).
    void ReadTracks()
    {
        const tinygltf::Animation& animation =
            model_.animations[static_cast<std::size_t>(animation_)];
        chain_ = Chain(node_);
        // There is at most one track per channel, so this capacity is enough: push_back does not
        // reallocate, and the pointers already stored in nodeTracks_ stay valid.
        tracks_.reserve(animation.channels.size());
        nodeTracks_.assign(model_.nodes.size(), NodeTracks{});
        for (std::size_t c = 0; c < animation.channels.size(); ++c) {
            const tinygltf::AnimationChannel& channel = animation.channels[c];
            if (!MovesNode(channel) ||
                std::find(chain_.begin(), chain_.end(), channel.target_node) == chain_.end())
                continue;
            NodeTracks& on = nodeTracks_[static_cast<std::size_t>(channel.target_node)];
            // The slot for this node and property; MovesNode has let only three paths through, so
            // the last case is scale.
            const Track** slot = channel.target_path == "translation" ? &on.translation
                                 : channel.target_path == "rotation"  ? &on.rotation
                                                                      : &on.scale;
            if (*slot != nullptr)
                continue;
            const std::string label = fmt::format("animation {} channel {}", animation_, c);
            if (channel.sampler < 0 ||
                static_cast<std::size_t>(channel.sampler) >= animation.samplers.size())
                Fail(label + " names a sampler that does not exist");
            tracks_.push_back(
                ReadTrack(animation.samplers[static_cast<std::size_t>(channel.sampler)],
                          channel.target_path, label));
            *slot = &tracks_.back();
        }
        // Starts at 1 because chain_[0] is the node itself, whose own tracks do not count as
        // moving parents.
        for (std::size_t i = 1; i < chain_.size(); ++i) {
            const NodeTracks& on = nodeTracks_[static_cast<std::size_t>(chain_[i])];
            movingParents_ = movingParents_ || on.translation != nullptr ||
                             on.rotation != nullptr || on.scale != nullptr;
        }
        // Must come last, since it needs chain_ and nodeTracks_ filled. The time 0 is arbitrary:
        // while the parents stand still they give the same matrix at any time, and when they move
        // PositionAt does not use this one.
        restParents_ = ParentsAt(0.0);
    }

    // Whether the camera's origin runs straight from key to key: the
    // parents stand still and the node's translation, if animated, is
    // LINEAR.
    bool StraightBetweenKeys() const
    {
        // Rotation and scale tracks on the node do not matter, as they turn and stretch about its
        // origin without moving it. STEP and CUBICSPLINE translations fail the test.
        const Track* translation = nodeTracks_[static_cast<std::size_t>(node_)].translation;
        return !movingParents_ &&
               (translation == nullptr || translation->interpolation == Interpolation::Linear);
    }

    // A node without tracks keeps its stored transform whole. Otherwise the stored parts are the
    // base, and each track replaces just its own part.
    GltfMatrix LocalAt(int n, double t) const
    {
        const tinygltf::Node& node = model_.nodes[static_cast<std::size_t>(n)];
        const NodeTracks& on = nodeTracks_[static_cast<std::size_t>(n)];
        if (on.translation == nullptr && on.rotation == nullptr && on.scale == nullptr)
            return GltfNodeMatrix(node);
        GltfTrsParts parts = GltfNodeTrs(node);
        if (on.translation != nullptr) {
            const Vec4 v = Sample(*on.translation, t);
            parts.translation = {v[0], v[1], v[2]};
        }
        if (on.rotation != nullptr)
            parts.rotation = Sample(*on.rotation, t);
        if (on.scale != nullptr) {
            const Vec4 v = Sample(*on.scale, t);
            parts.scale = {v[0], v[1], v[2]};
        }
        // Normalised here because the rotation may be the node's stored one, which has not passed
        // through Sample.
        return GltfTrs(parts.translation, Normalized4(parts.rotation), parts.scale);
    }

    // The parents' transform at t, the root's first.
    GltfMatrix ParentsAt(double t) const
    {
        // Goes from the root downwards, so each local matrix is multiplied on the right of its
        // parents'. For a root node the loop does not run and the identity remains.
        GltfMatrix world = GltfIdentity();
        for (auto n = chain_.rbegin(); n + 1 != chain_.rend(); ++n)
            world = GltfMultiply(world, LocalAt(*n, t));
        return world;
    }

    Knot CameraAt(double t) const
    {
        // Matrices are stored by columns: elements 12 to 14 are the origin and 8 to 10 the local z
        // axis.
        const GltfMatrix world = GltfMultiply(ParentsAt(t), LocalAt(node_, t));
        // Mirrored in z into the library's frame; the camera looks along -z.
        const Vec3d position{world[12], world[13], -world[14]};
        // Looking along -z negates the axis, and the mirroring negates z once more, so z keeps its
        // sign. With an identity matrix the axis is (0, 0, 1) and the direction comes out as (0,
        // 0, 1). A zero scale leaves a zero vector, which ToRecord turns down.
        const Vec3d direction = Normalized({-world[8], -world[9], world[10]});
        return {position, direction};
    }

    // CameraAt(t).position, without the node's own rotation and scale,
    // which do not move its origin.
    Vec3d PositionAt(double t) const
    {
        // SpreadTimes calls this for each path sample, so it avoids building the node's full
        // matrix and recomputes the parents only if they move.
        const NodeTracks& on = nodeTracks_[static_cast<std::size_t>(node_)];
        std::array<double, 3> local =
            GltfNodeTrs(model_.nodes[static_cast<std::size_t>(node_)]).translation;
        // A node moved only by its parents may store a matrix instead of separate parts; its
        // origin is then the matrix's last column.
        if (model_.nodes[static_cast<std::size_t>(node_)].matrix.size() == 16 &&
            on.translation == nullptr && on.rotation == nullptr && on.scale == nullptr) {
            const GltfMatrix m = GltfNodeMatrix(model_.nodes[static_cast<std::size_t>(node_)]);
            local = {m[12], m[13], m[14]};
        } else if (on.translation != nullptr) {
            const Vec4 v = Sample(*on.translation, t);
            local = {v[0], v[1], v[2]};
        }
        const GltfMatrix parents = movingParents_ ? ParentsAt(t) : restParents_;
        // The parents' matrix applied to a point: three columns weighted by the local coordinates,
        // plus the translation. The z is mirrored on return, as in CameraAt.
        double p[3];
        for (std::size_t r = 0; r < 3; ++r)
            p[r] = parents[r] * local[0] + parents[4 + r] * local[1] + parents[8 + r] * local[2] +
                   parents[12 + r];
        return {p[0], p[1], -p[2]};
    }

    KnotRecord ToRecord(const Knot& knot, double t) const
    {
        const std::string at = fmt::format("at {} s", t);
        // The direction has unit length, so this is the cosine of the angle above or below the
        // horizon: 1 when level, 0 when straight up. A zero or NaN direction fails the test too.
        const double horizontal = std::hypot(knot.direction.x, knot.direction.z);
        if (!(horizontal > 1e-6))
            Fail(at + " the camera looks straight up or down (or has no look direction); the "
                      "library needs a horizontal part to know which way is up");
        KnotRecord r{};
        const double values[6] = {knot.position.x,  knot.position.y,  knot.position.z,
                                  knot.direction.x, knot.direction.y, knot.direction.z};
        float* out[6] = {&r.position.x,  &r.position.y,  &r.position.z,
                         &r.direction.x, &r.direction.y, &r.direction.z};
        // The range is tested before the cast because converting a double beyond float's range is
        // undefined. NaN fails the comparison as well.
        for (int i = 0; i < 6; ++i) {
            if (!(std::fabs(values[i]) <= FLT_MAX))
                Fail(at + " the camera's position does not fit 32-bit floats");
            *out[i] = static_cast<float>(values[i]);
        }
        return r;
    }

    // Every key time of the tracks read, in order, each once: the tracks'
    // rising times merged pairwise, so that a few long tracks take a pass
    // or two over their keys.
    std::vector<double> AllKeyTimes() const
    {
        // The list is never empty: the chosen animation has a channel on the chain, and ReadTrack
        // refuses a track without keys.
        std::vector<double> times;
        // The bounds of the sorted stretches within times. Tracks of 2, 3 and 4 keys give 0, 2, 5,
        // 9; the first pass leaves 0, 5, 9 and the second 0, 9, where merging ends.
        std::vector<std::size_t> runs{0};
        for (const Track& track : tracks_) {
            times.insert(times.end(), track.times.begin(), track.times.end());
            runs.push_back(times.size());
        }
        while (runs.size() > 2) {
            std::vector<std::size_t> merged{0};
            for (std::size_t r = 2; r < runs.size(); r += 2) {
                const auto at = [&times](std::size_t i) {
                    return times.begin() + static_cast<std::ptrdiff_t>(i);
                };
                std::inplace_merge(at(runs[r - 2]), at(runs[r - 1]), at(runs[r]));
                merged.push_back(runs[r]);
            }
            // An even number of bounds means an odd number of stretches, so the last one had no
            // partner and is carried over to the next pass.
            if (runs.size() % 2 == 0)
                merged.push_back(runs.back());
            runs.swap(merged);
        }
        // Only exactly equal times are joined; two keys that differ by a rounding step both
        // remain.
        times.erase(std::unique(times.begin(), times.end()), times.end());
        return times;
    }

    std::vector<double> KeyTimes(std::string* origin) const
    {
        std::vector<double> times = AllKeyTimes();
        // One more than the recording holds may be the closing copy.
        if (times.size() > kMaxRecordedKnots + 1)
            Fail(fmt::format("{} knots, one at each key time; the camera's curve holds at most {} "
                             "and the closing copy; take fewer with --knots N or --every DIST",
                             times.size(), kMaxRecordedKnots));
        *origin =
            fmt::format("{}, a knot at each of its {} key times", NodeLabel(node_), times.size());
        // Tells the user why the marks were passed over; empty when the animation had none.
        if (!markNote_.empty())
            *origin += "; " + markNote_;
        return times;
    }

    // Times at equal distances along the path the camera takes from the
    // first key time to the last, for --every and --knots.
    std::vector<double> SpreadTimes(std::string* origin) const
    {
        // Path samples per key interval: where the camera moves along a
        // straight line between keys (its own LINEAR translation, parents
        // that stand still) the keys alone give the path exactly; else 16,
        // fewer when the keys are so many that the samples would pass
        // kSampleBudget.
        constexpr std::size_t kSamplesPerInterval = 16;
        // For example, 100000 intervals get 1048576 / 100000 = 10 samples each instead of 16.
        // Above the budget it is still one per interval, so no key is skipped.
        constexpr std::size_t kSampleBudget = std::size_t{1} << 20;
        const std::vector<double> keys = AllKeyTimes();
        // An animation with a single key has no interval; counting it as 1 keeps the division
        // below valid, and the zero path length is reported afterwards.
        const std::size_t intervals = std::max<std::size_t>(keys.size() - 1, 1);
        const std::size_t steps =
            StraightBetweenKeys()
                ? 1
                : std::clamp<std::size_t>(kSampleBudget / intervals, 1, kSamplesPerInterval);
        std::vector<double> at{keys.front()};
        at.reserve(intervals * steps + 1);
        for (std::size_t k = 1; k < keys.size(); ++k)
            for (std::size_t i = 1; i <= steps; ++i)
                at.push_back(keys[k - 1] + (keys[k] - keys[k - 1]) * static_cast<double>(i) /
                                               static_cast<double>(steps));
        // along[i] is the summed chord length up to time at[i]. The two lists share their indices,
        // and the sums never fall, which the search below needs.
        std::vector<double> along{0.0};
        along.reserve(at.size());
        Vec3d previous = PositionAt(at.front());
        for (std::size_t i = 1; i < at.size(); ++i) {
            const Vec3d p = PositionAt(at[i]);
            along.push_back(along.back() +
                            Length({p.x - previous.x, p.y - previous.y, p.z - previous.z}));
            previous = p;
        }
        const double length = along.back();
        if (!(length > 0.0) || !std::isfinite(length))
            Fail("the animation does not move the camera; --every and --knots need a path to "
                 "spread knots along");
        // Looks at direction as well as position: a camera that returns to its start but faces
        // another way is not a loop, and its end is kept as a knot.
        const bool loop = SamePlace(CameraAt(at.front()), CameraAt(at.back()));

        const std::size_t most = kMaxRecordedKnots;
        std::vector<double> distances;
        if (options_.knots) {
            const int n = *options_.knots;
            if (static_cast<std::size_t>(n) > most)
                Fail(fmt::format("--knots {}: the camera's curve holds at most {} knots and the "
                                 "closing copy",
                                 n, most));
            // On a path of length 12, 4 knots fall at 0, 3, 6 and 9 in a loop, where the end would
            // repeat the start, and at 0, 4, 8 and 12 otherwise. A single knot goes to the start,
            // avoiding a division by n - 1 = 0.
            for (int i = 0; i < n; ++i)
                distances.push_back(loop ? length * i / n : n == 1 ? 0.0 : length * i / (n - 1));
            *origin = fmt::format("{}, {} spread evenly along its path of {:.6g}", NodeLabel(node_),
                                  Counted(static_cast<std::uint64_t>(n), "knot"), length);
        } else {
            // A knot within rounding of the end (the 32-bit keys seldom give
            // a length that DIST divides exactly) is the end itself, and is
            // placed once.
            const double end = length - 1e-6 * std::max(1.0, length);
            // For a length of 10.000001 and DIST 2.5, end is 9.999991 and the quotient just under
            // 4, so count is 4: knots at 0, 2.5, 5 and 7.5, plus the end on an open path. At least
            // one knot is placed even if DIST exceeds the length.
            const double count = std::max(1.0, std::ceil(end / *options_.every));
            // The count stays a double until it has passed this limit, so a tiny DIST yields a
            // message rather than an overflowing integer or a huge list.
            if (count + (loop ? 0 : 1) > static_cast<double>(most))
                Fail(fmt::format("--every {}: a path of {:.6g} would take {} knots; the "
                                 "camera's curve holds at most {} and the closing copy",
                                 NumberText(*options_.every), length,
                                 NumberText(count + (loop ? 0 : 1)), most));
            for (double i = 0; i < count; ++i)
                distances.push_back(i * *options_.every);
            if (!loop)
                distances.push_back(length);
            *origin = fmt::format("{}, a knot every {:.6g} along its path of {:.6g}",
                                  NodeLabel(node_), *options_.every, length);
        }

        std::vector<double> times;
        for (double d : distances) {
            // Finds the first sample at or beyond d. With along 0, 2, 6 at times 0, 1, 2 and d =
            // 4, j is 2, f is (4 - 2) / (6 - 2) = 0.5 and the time 1.5.
            const std::size_t j = static_cast<std::size_t>(
                std::lower_bound(along.begin(), along.end(), d) - along.begin());
            if (j == 0) {
                times.push_back(at.front());
            } else if (j >= along.size()) {
                // Rounding can put the last distance a little beyond the summed length; it then
                // takes the final time.
                times.push_back(at.back());
            } else {
                // lower_bound ensures along[j - 1] < d <= along[j], so the divisor is above 0 even
                // where the camera pauses and several sums are equal.
                const double f = (d - along[j - 1]) / (along[j] - along[j - 1]);
                times.push_back(at[j - 1] + (at[j] - at[j - 1]) * f);
            }
        }
        return times;
    }

    // The knots qxcam marked, when the animation still matches them.
    bool MarkedKnots(KnotList* knots, std::string* origin)
    {
        const tinygltf::Value& extras =
            model_.animations[static_cast<std::size_t>(animation_)].extras;
        // An animation without marks returns before the note is set, so nothing is said about
        // marks in that case.
        if (!extras.IsObject() || !extras.Has("qxcam"))
            return false;
        const tinygltf::Value& marks = extras.Get("qxcam");
        const NodeTracks& on = nodeTracks_[static_cast<std::size_t>(node_)];
        // Set in advance so that each failed check below can simply return and leave the reason
        // for KeyTimes to report; success clears it again.
        markNote_ = "the marks qxcam left in it do not match the animation any more, so they "
                    "were not used";
        // The marks hold for a root node with translation and rotation tracks and no scale track.
        // A parent or a scale could change the camera without changing the key data that the
        // fingerprint covers.
        if (!marks.IsObject() || !marks.Has("knots") || !marks.Has("samples") ||
            parents_[static_cast<std::size_t>(node_)] != -1 || on.translation == nullptr ||
            on.rotation == nullptr || on.scale != nullptr)
            return false;
        // Sixteen lowercase hex digits with leading zeros; the comparison is by text, so the mark
        // must be written in the same form.
        const std::string expected = fmt::format(
            "{:016x}", GltfSamplesFingerprint(on.translation->times, on.translation->values,
                                              on.rotation->times, on.rotation->values));
        const tinygltf::Value& samples = marks.Get("samples");
        if (!samples.IsString() || samples.Get<std::string>() != expected)
            return false;
        const tinygltf::Value& list = marks.Get("knots");
        if (!list.IsArray() || list.ArrayLen() == 0)
            return false;
        // Filled apart from the caller's list, so that a bad entry halfway leaves that list empty
        // for the knots taken from the key times.
        KnotList read;
        for (std::size_t k = 0; k < list.ArrayLen(); ++k) {
            const tinygltf::Value& six = list.Get(static_cast<int>(k));
            if (!six.IsArray() || six.ArrayLen() != 6)
                return false;
            float v[6];
            for (int i = 0; i < 6; ++i) {
                const tinygltf::Value& number = six.Get(i);
                // Anything but a number becomes NaN, which then fails the range test together with
                // values too large for a float.
                const double d = number.IsNumber() ? number.GetNumberAsDouble() : NAN;
                if (!(std::fabs(d) <= FLT_MAX))
                    return false;
                v[i] = static_cast<float>(d);
            }
            read.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
        }
        *knots = read;
        markNote_.clear();
        *origin =
            fmt::format("{}, the {} knots that qxcam marked in it", NodeLabel(node_), read.size());
        return true;
    }

    std::string shown_;
    GltfKnotOptions options_;
    tinygltf::Model model_;
    // For each node the index of its parent, or -1 for a root.
    std::vector<int> parents_;
    int node_ = -1;
    int animation_ = -1;
    // The chosen node first, then its parents up to the root.
    std::vector<int> chain_;
    bool movingParents_ = false; // an animation moves one of the node's parents
    GltfMatrix restParents_{};   // the parents' transform when none moves
    std::vector<Track> tracks_;  // reserved up front: nodeTracks_ points into it
    // One entry per node of the model, indexed like model_.nodes; those outside chain_ keep null
    // pointers.
    std::vector<NodeTracks> nodeTracks_;
    std::string markNote_;
};

} // namespace

// origin must point to a string, as each way of taking knots writes to it. The reader lives for
// this one call, and the result holds no reference to the model.
ParsedKnots ReadGltfKnots(const std::string& bytes, const std::string& shownName,
                          const GltfKnotOptions& options, std::string* origin)
{
    CameraReader reader(bytes, shownName, options);
    return reader.Knots(origin);
}
