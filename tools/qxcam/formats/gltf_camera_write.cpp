/*
 * Builds a tinygltf model of one animated camera and hands it to SaveGltf as text or binary. The
 * keys are flattened into three float arrays, which AddAccessor appends in turn to buffer 0; the
 * camera, node, scene and animation then refer to those accessors and to one another by index, so
 * the order of the pushes matters. When the camera has knots, Marks puts them into the animation's
 * extras together with a GltfSamplesFingerprint of the arrays just written, which ties the knots
 * to these samples.
 */
#include <cstring>

#include <fmt/format.h>

#include "formats/gltf_camera.h"
#include "formats/number_text.h"
#include "gltf_model.h"
#include "message_text.h"
#include "path_identity.h"

namespace {

// Copies the floats as raw bytes. The vector is resized first and its data pointer taken
// afterwards, since growing may move the storage.
void PutFloats(std::vector<unsigned char>* out, const std::vector<float>& values)
{
    const std::size_t at = out->size();
    out->resize(at + values.size() * sizeof(float));
    std::memcpy(out->data() + at, values.data(), values.size() * sizeof(float));
}

// Adds a tightly packed float accessor over `values` to buffer 0.
int AddAccessor(tinygltf::Model* model, const std::vector<float>& values, int type)
{
    // Buffer 0 must exist already; GltfCameraAsset creates it before the first call.
    tinygltf::Buffer& buffer = model->buffers[0];
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken before PutFloats grows the buffer. With 10 keys the times start at 0 (40 bytes), the
    // positions at 40 (120 bytes) and the rotations at 160.
    view.byteOffset = buffer.data.size();
    view.byteLength = values.size() * sizeof(float);
    PutFloats(&buffer.data, values);
    model->bufferViews.push_back(view);

    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model->bufferViews.size() - 1);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.type = type;
    // Counts elements, not floats: 30 floats of type VEC3 make 10.
    accessor.count = values.size() / static_cast<std::size_t>(tinygltf::GetNumComponentsInType(
                                         static_cast<std::uint32_t>(type)));
    model->accessors.push_back(accessor);
    return static_cast<int>(model->accessors.size() - 1);
}

// Gives {"qxcam": {"knots": [[six numbers], ...], "samples": "..."}}, with the position before the
// direction in a knot's six.
tinygltf::Value Marks(const GltfCamera& camera, std::uint64_t fingerprint)
{
    tinygltf::Value::Array knots;
    for (const KnotRecord& k : camera.knots) {
        tinygltf::Value::Array six;
        for (float v : {k.position.x, k.position.y, k.position.z, k.direction.x, k.direction.y,
                        k.direction.z})
            six.emplace_back(FloatForJson(v));
        knots.emplace_back(std::move(six));
    }
    tinygltf::Value::Object marks;
    marks["knots"] = tinygltf::Value(std::move(knots));
    // Written as 16 hex digits in a string, because a JSON reader that holds numbers as doubles
    // would round a 64-bit integer above 2^53.
    marks["samples"] = tinygltf::Value(fmt::format("{:016x}", fingerprint));
    tinygltf::Value::Object extras;
    extras["qxcam"] = tinygltf::Value(std::move(marks));
    return tinygltf::Value(std::move(extras));
}

} // namespace

std::uint64_t GltfSamplesFingerprint(const std::vector<float>& translationTimes,
                                     const std::vector<float>& translations,
                                     const std::vector<float>& rotationTimes,
                                     const std::vector<float>& rotations)
{
    // Each float as its 4 little-endian bytes, whatever the machine's order.
    std::uint64_t hash = Fnv1a64(nullptr, 0);
    for (const std::vector<float>* values :
         {&translationTimes, &translations, &rotationTimes, &rotations})
        for (float v : *values) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            unsigned char bytes[4];
            // Lowest byte first: 1.0f has the bits 0x3F800000 and is hashed as 00 00 80 3F.
            for (int i = 0; i < 4; ++i)
                bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
            // The running hash goes back in, so the order of the four lists and of their values
            // counts.
            hash = Fnv1a64(bytes, sizeof bytes, hash);
        }
    return hash;
}

// Needs at least one key, since the first and last are read without a check, and keys in ascending
// time.
std::string GltfCameraAsset(const GltfCamera& camera, bool binary)
{
    std::vector<float> times, positions, rotations;
    for (const CameraKey& k : camera.keys) {
        times.push_back(k.time);
        for (double v : {k.position.x, k.position.y, k.position.z})
            positions.push_back(static_cast<float>(v));
        for (double v : {k.rotation.x, k.rotation.y, k.rotation.z, k.rotation.w})
            rotations.push_back(static_cast<float>(v));
    }
    const std::string name = ShowableText(camera.name);

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "qxcam";
    model.buffers.resize(1);
    const int timeAccessor = AddAccessor(&model, times, TINYGLTF_TYPE_SCALAR);
    // glTF requires min and max on the input accessor of an animation. With ascending times they
    // are simply the first and the last.
    model.accessors[static_cast<std::size_t>(timeAccessor)].minValues = {
        FloatForJson(times.front())};
    model.accessors[static_cast<std::size_t>(timeAccessor)].maxValues = {
        FloatForJson(times.back())};
    const int positionAccessor = AddAccessor(&model, positions, TINYGLTF_TYPE_VEC3);
    const int rotationAccessor = AddAccessor(&model, rotations, TINYGLTF_TYPE_VEC4);

    tinygltf::Camera lens;
    lens.name = name;
    lens.type = "perspective";
    // Narrowed to float and then given as the double with the float's short text, so that 0.8 is
    // printed as 0.8 and not as 0.800000011920929.
    lens.perspective.yfov = FloatForJson(static_cast<float>(camera.yfov));
    lens.perspective.aspectRatio = FloatForJson(static_cast<float>(camera.aspectRatio));
    lens.perspective.znear = FloatForJson(static_cast<float>(camera.znear));
    lens.perspective.zfar = FloatForJson(static_cast<float>(camera.zfar));
    model.cameras.push_back(lens);

    // The rest pose is the first key, so that a viewer that does not play
    // the animation shows the start of the flight.
    tinygltf::Node node;
    node.name = name;
    node.camera = 0;
    for (std::size_t i = 0; i < 3; ++i)
        node.translation.push_back(FloatForJson(positions[i]));
    for (std::size_t i = 0; i < 4; ++i)
        node.rotation.push_back(FloatForJson(rotations[i]));
    model.nodes.push_back(node);

    tinygltf::Scene scene;
    scene.name = name;
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    tinygltf::Animation animation;
    animation.name = "flight";
    for (int output : {positionAccessor, rotationAccessor}) {
        tinygltf::AnimationSampler sampler;
        sampler.input = timeAccessor;
        sampler.output = output;
        // On a rotation, glTF takes LINEAR to mean spherical interpolation.
        sampler.interpolation = "LINEAR";
        animation.samplers.push_back(sampler);
    }
    // Same order as the outputs in the loop above, since channel s uses sampler s.
    const char* paths[] = {"translation", "rotation"};
    for (int s = 0; s < 2; ++s) {
        tinygltf::AnimationChannel channel;
        channel.sampler = s;
        channel.target_node = 0;
        channel.target_path = paths[s];
        animation.channels.push_back(channel);
    }
    // The times go in twice because both samplers share one time accessor.
    if (!camera.knots.empty())
        animation.extras =
            Marks(camera, GltfSamplesFingerprint(times, positions, times, rotations));
    model.animations.push_back(animation);

    return SaveGltf(model, binary);
}
