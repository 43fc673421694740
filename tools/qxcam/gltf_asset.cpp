/*
 * Writes a camera animation as glTF 2.0 with a hand-built JSON document. BuildBuffer packs times,
 * positions and rotations into one byte string and notes where each block lies; Document describes
 * those blocks as buffer views and accessors 0, 1 and 2 in the same order. GltfJson embeds the
 * bytes in the document as a data URI, while GlbBytes leaves the URI out and puts them in the
 * binary chunk behind the JSON. Both need at least one key, because Document reads the first and
 * the last.
 */
#include "gltf_asset.h"

#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

#include "base64.h"
#include "number_text.h"

using nlohmann::json;

namespace {

void PutFloat(std::string* out, float v)
{
    char raw[4];
    std::memcpy(raw, &v, 4);
    out->append(raw, 4); // glTF buffers are little-endian, as is this machine
}

// Lowest byte first by shifting, so the result does not depend on the machine: 2 becomes 02 00 00
// 00.
void PutU32(std::string* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// The packed buffer with the byte offset and length of its three blocks, which Document copies
// into the buffer views.
struct Layout {
    std::string bytes;
    std::size_t timesAt, positionsAt, rotationsAt;
    std::size_t timesBytes, positionsBytes, rotationsBytes;
};

// Stores the blocks one after another, not interleaved. A key takes 4 + 12 + 16 = 32 bytes in
// total, so 10 keys give blocks at 0, 40 and 160 and 320 bytes overall.
Layout BuildBuffer(const GltfCamera& camera)
{
    Layout l;
    l.timesAt = 0;
    for (const CameraKey& k : camera.keys)
        PutFloat(&l.bytes, k.time);
    l.timesBytes = l.bytes.size();
    l.positionsAt = l.bytes.size();
    for (const CameraKey& k : camera.keys) {
        PutFloat(&l.bytes, static_cast<float>(k.position.x));
        PutFloat(&l.bytes, static_cast<float>(k.position.y));
        PutFloat(&l.bytes, static_cast<float>(k.position.z));
    }
    // The length is what was added since the block's start, so it follows the loop above without a
    // separate formula.
    l.positionsBytes = l.bytes.size() - l.positionsAt;
    l.rotationsAt = l.bytes.size();
    for (const CameraKey& k : camera.keys) {
        PutFloat(&l.bytes, static_cast<float>(k.rotation.x));
        PutFloat(&l.bytes, static_cast<float>(k.rotation.y));
        PutFloat(&l.bytes, static_cast<float>(k.rotation.z));
        PutFloat(&l.bytes, static_cast<float>(k.rotation.w));
    }
    l.rotationsBytes = l.bytes.size() - l.rotationsAt;
    return l;
}

// A null `uri` leaves the buffer without one, which in a .glb means the binary chunk. The camera's
// name must be valid UTF-8, or dump() in the callers throws.
json Document(const GltfCamera& camera, const Layout& layout, const std::string* uri)
{
    // The node rests at the first key's pose, which is what a viewer shows when it does not play
    // the animation.
    const CameraKey& first = camera.keys.front();
    const std::size_t count = camera.keys.size();
    json doc;
    doc["asset"] = {{"version", "2.0"}, {"generator", "qxcam"}};
    doc["scene"] = 0;
    // json::array keeps the outer braces a list; inside, a list of pairs that start with a string
    // becomes an object.
    doc["scenes"] = json::array({{{"name", camera.name}, {"nodes", {0}}}});
    doc["nodes"] = json::array({{{"name", camera.name},
                                 {"camera", 0},
                                 {"translation",
                                  {FloatForJson(static_cast<float>(first.position.x)),
                                   FloatForJson(static_cast<float>(first.position.y)),
                                   FloatForJson(static_cast<float>(first.position.z))}},
                                 {"rotation",
                                  {FloatForJson(static_cast<float>(first.rotation.x)),
                                   FloatForJson(static_cast<float>(first.rotation.y)),
                                   FloatForJson(static_cast<float>(first.rotation.z)),
                                   FloatForJson(static_cast<float>(first.rotation.w))}}}});
    // No zfar is given, which glTF reads as an infinite projection.
    doc["cameras"] =
        json::array({{{"name", camera.name},
                      {"type", "perspective"},
                      {"perspective",
                       {{"yfov", FloatForJson(static_cast<float>(camera.yfov))},
                        {"aspectRatio", FloatForJson(static_cast<float>(camera.aspectRatio))},
                        {"znear", FloatForJson(static_cast<float>(camera.znear))}}}}});

    json buffer = {{"byteLength", layout.bytes.size()}};
    if (uri != nullptr)
        buffer["uri"] = *uri;
    doc["buffers"] = json::array({buffer});
    doc["bufferViews"] = json::array(
        {{{"buffer", 0}, {"byteOffset", layout.timesAt}, {"byteLength", layout.timesBytes}},
         {{"buffer", 0}, {"byteOffset", layout.positionsAt}, {"byteLength", layout.positionsBytes}},
         {{"buffer", 0},
          {"byteOffset", layout.rotationsAt},
          {"byteLength", layout.rotationsBytes}}});
    // Views and accessors are numbered alike: 0 times, 1 positions, 2 rotations. The samplers
    // below rely on it. The time accessor needs min and max, taken from the first and last key
    // because the times ascend.
    doc["accessors"] = json::array(
        {{{"bufferView", 0},
          {"componentType", 5126},
          {"count", count},
          {"type", "SCALAR"},
          {"min", {FloatForJson(first.time)}},
          {"max", {FloatForJson(camera.keys.back().time)}}},
         {{"bufferView", 1}, {"componentType", 5126}, {"count", count}, {"type", "VEC3"}},
         {{"bufferView", 2}, {"componentType", 5126}, {"count", count}, {"type", "VEC4"}}});
    doc["animations"] =
        json::array({{{"name", "flight"},
                      {"samplers",
                       {{{"input", 0}, {"output", 1}, {"interpolation", "LINEAR"}},
                        {{"input", 0}, {"output", 2}, {"interpolation", "LINEAR"}}}},
                      {"channels",
                       {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}},
                        {{"sampler", 1}, {"target", {{"node", 0}, {"path", "rotation"}}}}}}}});
    return doc;
}

} // namespace

std::string GltfJson(const GltfCamera& camera)
{
    const Layout layout = BuildBuffer(camera);
    const std::string uri = "data:application/octet-stream;base64," + Base64Encode(layout.bytes);
    return Document(camera, layout, &uri).dump(1) + "\n";
}

std::string GlbBytes(const GltfCamera& camera)
{
    const Layout layout = BuildBuffer(camera);
    std::string text = Document(camera, layout, nullptr).dump();
    // A .glb chunk must end on a multiple of 4 bytes, and JSON is padded with spaces so that it
    // still parses: 1021 bytes become 1024.
    while (text.size() % 4 != 0)
        text += ' ';
    std::string bin = layout.bytes;
    while (bin.size() % 4 != 0)
        bin += '\0';

    std::string out;
    PutU32(&out, 0x46546C67); // "glTF"
    PutU32(&out, 2);
    // The file header, then a chunk header and padded data twice. With 1024 bytes of JSON and 320
    // of buffer: 12 + 8 + 1024 + 8 + 320 = 1372. Both paddings must be done before this.
    PutU32(&out, static_cast<uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    PutU32(&out, static_cast<uint32_t>(text.size()));
    PutU32(&out, 0x4E4F534A); // "JSON"
    out += text;
    PutU32(&out, static_cast<uint32_t>(bin.size()));
    PutU32(&out, 0x004E4942); // "BIN"
    out += bin;
    return out;
}
