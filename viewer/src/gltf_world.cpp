/*
 * Loads a glTF file into a World that draws its default scene, splitting the work between the
 * calling thread, which makes the GL calls, and a pool of workers. CreateGltfWorld parses the
 * file, lays out its scene and queues the slow work on a SceneLoad: image headers first, then,
 * once the texture budget is shared out, decoding, index checks, box measurement and hashing.
 * Buffers are uploaded while the workers run. After the pool is finished, the calling thread takes
 * over the results, uploads the textures, puts the items in drawing order and hands the layout to
 * SceneWorld. From then on Draw walks the ordered items, opaque ones first and blended ones last.
 * A broken image or primitive becomes a warning, and the load is refused when nothing is left to
 * draw.
 */
#include "gltf_world.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "gl_objects.h"
#include "gltf_layout.h"
#include "gltf_model.h"
#include "input_file.h"
#include "message_text.h"
#include "path_identity.h"
#include "shaders.h"
#include "texture_image.h"

namespace {

const std::size_t kWarningsShown = 10;
const float kCrossingSeconds = 30.0f; // free flight across the box's diagonal

// A steady clock does not jump when the system time is set, but only the difference between two
// readings means anything.
double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs tasks on worker threads as they are added. Finish runs what no
// worker has taken yet on the calling thread too, and waits until every
// task is done; the destructor finishes.
class TaskPool {
  public:
    // The threads start in the constructor's body, when the mutex, the conditions and the queue
    // that Work uses have already been initialised.
    TaskPool()
    {
        // At most 8 workers: 16 hardware threads give 8, and 4 give 4. hardware_concurrency may
        // return 0 when the number is unknown; the pool then has no thread, and its tasks run on
        // the thread that calls Drain or Finish.
        const std::size_t workers = std::min<std::size_t>(std::thread::hardware_concurrency(), 8);
        for (std::size_t i = 0; i < workers; ++i) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break; // Finish runs what the threads there are do not
            }
        }
    }
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;
    ~TaskPool()
    {
        Finish();
    }

    // Add is meant for the time before Finish. A task added after it finds no worker and stays in
    // the queue until Finish runs again, at the latest in the destructor.
    void Add(std::function<void()> task)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        ready_.notify_one();
    }

    // Runs what no worker has taken yet on the calling thread too, and
    // returns once every task added so far is done; tasks may be added
    // after.
    void Drain()
    {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (tasks_.empty()) {
                    // An empty queue does not mean that the work is done, since a worker may still
                    // be inside a task it took earlier. The wait gives up the mutex, so that Run
                    // can count that task down.
                    idle_.wait(lock, [this] { return running_ == 0; });
                    return;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
                // The count goes up under the same lock that takes the task off the queue.
                // Otherwise Drain could see an empty queue and no running task while a worker
                // holds one, and return too early.
                ++running_;
            }
            Run(task);
        }
    }

    // Can be called again: the second time the queue and threads_ are empty, so it returns at
    // once. CreateGltfWorld relies on this, as it finishes the pool itself before the destructor
    // does.
    void Finish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
        // With closed_ set the wait inside Work does not block, so this thread helps to empty the
        // queue and then returns. Tasks still running on workers are waited for by the joins
        // below.
        Work();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

  private:
    void Work()
    {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return !tasks_.empty() || closed_; });
                // The wait ended with nothing queued, so the pool is closed. Tasks queued before
                // the close are still run, because closed_ alone does not end the loop.
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
                ++running_;
            }
            Run(task);
        }
    }

    void Run(const std::function<void()>& task)
    {
        // The task runs without the mutex, so that other threads can take tasks meanwhile.
        task();
        // Taking the mutex after the task also publishes what the task wrote: a thread that sees
        // running_ at 0 under the same mutex sees those results too.
        const std::lock_guard<std::mutex> lock(mutex_);
        if (--running_ == 0)
            idle_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable idle_; // no task running
    // Tasks taken off the queue and not yet finished, on workers and on the calling thread alike;
    // guarded by mutex_, as are tasks_ and closed_.
    std::size_t running_ = 0;
    std::deque<std::function<void()>> tasks_;
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

// A file the scene was made from, for the provenance.
struct SourceFile {
    std::string file;
    std::string hash;
    std::uint64_t bytes = 0;
};

nlohmann::ordered_json SourceJson(const SourceFile& source)
{
    return {{"file", source.file}, {"hash", source.hash}, {"bytes", source.bytes}};
}

// One image to decode, and what came of it.
struct ImageJob {
    int image = -1;
    // Not owned. It stays good only while the model, or this job's file string, keeps its bytes
    // where they are.
    const unsigned char* data = nullptr; // its encoded bytes: in the asset or in `file`
    std::size_t size = 0;
    std::string file;  // the bytes of an image that is a file of its own
    SourceFile source; // when the image is a file of its own
    int width = 0;     // as its header declares
    int height = 0;
    bool decode = false;  // a texture of it fits the budget
    bool mipmaps = false; // a texture of it that fits samples mipmaps
    TextureImage pixels;
    std::vector<TextureImage> levels; // below pixels, when mipmapped
    // Also the switch that takes the image out of the later steps: SpendBudget and UploadTextures
    // pass over a job whose error is set, and UploadTextures turns it into one warning.
    std::string error;                // empty while all is well
};

// Reads an image that is a file of its own, beside the asset: a URI that
// leads out of the asset's folder is refused, and a file that does not
// start as a PNG or JPEG, or is larger than `largest`, is refused before
// the rest of it is read.
bool ReadImageFile(const std::string& folder, const std::string& uri, std::uint64_t largest,
                   ImageJob& job, std::string& reason)
{
    const std::string name = GltfDecodedUri(uri);
    std::string path;
    if (!GltfFileInFolder(folder, name, "", &path, &reason))
        return false;
    InputFile input;
    if (!input.Open(path, name, &reason))
        return false;
    // Only the first few bytes are read before the signature and the size are judged, so that a
    // wrong or huge file costs next to nothing.
    unsigned char head[kTextureSignatureBytes];
    std::size_t got = 0;
    if (!input.Read(head, sizeof head, &got, &reason))
        return false;
    if (!HasTextureSignature(head, got)) {
        reason = FileMessage(name, 0, "not a PNG or JPEG image");
        return false;
    }
    if (input.Size() > largest) {
        reason = FileMessage(name, 0,
                             "the file has " + std::to_string(input.Size()) +
                                 " bytes, more than the texture budget of " +
                                 std::to_string(largest) + " bytes");
        return false;
    }
    job.file.assign(head, head + got);
    // Makes room for the whole file behind the head already read. With a head of 12 bytes and a
    // file of 100, the next Read fills bytes 12 to 99.
    job.file.resize(static_cast<std::size_t>(input.Size()));
    std::size_t rest = 0;
    if (!input.Read(&job.file[got], job.file.size() - got, &rest, &reason))
        return false;
    // Cuts the string to what was really read, in case fewer bytes came than the size promised: 12
    // and then 80 bytes leave 92, not 100 with zeros at the end.
    job.file.resize(got + rest);
    // The pointer is taken after the last resize, because a resize may move the string's bytes.
    job.data = reinterpret_cast<const unsigned char*>(job.file.data());
    job.size = job.file.size();
    job.source = SourceFile{name, PathIdentity(job.data, job.size), job.size};
    return true;
}

// The image's bytes and the size its header declares, before any pixel is
// decoded.
void ReadImageHeader(const tinygltf::Model& model, const std::string& folder, std::uint64_t budget,
                     ImageJob& job)
{
    // Runs on a worker, one task per job. It reads the shared model and writes only to its own
    // job, which is why it takes no lock.
    const tinygltf::Image& image = model.images[static_cast<std::size_t>(job.image)];
    std::string reason;
    // Only an image that has no bytes in the model, no buffer view and a URI is read from disk
    // here; the others are found through GltfImageBytes.
    if (image.image.empty() && image.bufferView < 0 && !image.uri.empty()) {
        if (!ReadImageFile(folder, image.uri, budget, job, reason)) {
            job.error = "image " + std::to_string(job.image) + ": " + reason;
            return;
        }
    } else if (!GltfImageBytes(model, job.image, &job.data, &job.size, &job.error)) {
        return; // the reason names the image
    }
    // The width and height set here are what SpendBudget reckons the cost from, so this has to be
    // done for every job before the budget is spent.
    if (!TextureImageSize(job.data, job.size, job.width, job.height, reason))
        job.error = "image " + std::to_string(job.image) + ": " + reason;
}

void DecodeImage(ImageJob& job)
{
    std::string reason;
    // An exception that leaves a worker thread's function ends the program. Running out of memory
    // is caught here and becomes the image's error, so that the scene still loads without it.
    try {
        if (DecodeTextureImage(job.data, job.size, job.pixels, reason)) {
            if (job.mipmaps)
                job.levels = MipmapLevels(job.pixels);
            // For an image that is a file of its own, data pointed into this string, so data must
            // not be read after this line.
            job.file = std::string(); // decoded now
            return;
        }
    } catch (const std::bad_alloc&) {
        reason = "not enough memory to decode it";
        // Memory may run out in MipmapLevels, after the pixels were decoded. Dropping both gives
        // the memory back and leaves no half-made image behind.
        job.pixels = TextureImage{};
        job.levels.clear();
    }
    job.error = "image " + std::to_string(job.image) + ": " + reason;
}

// What a worker found out about a primitive.
struct PrimitiveCheck {
    std::string indexError; // empty when its indices are in range
    bool measured = false;
    Bounds box;
};

// GL_NEAREST and GL_LINEAR are the two minifying filters that read level 0 alone; GL's others need
// mipmap levels.
bool UsesMipmaps(int minFilter)
{
    return minFilter != GL_NEAREST && minFilter != GL_LINEAR;
}

class SceneWorld : public World {
  public:
    // Call order: UploadBuffers, UploadTextures, Finish, then Draw as often as wanted, all with
    // the GL context current on the calling thread. Draw depends on what each of the three leaves
    // in the members.
    bool UploadBuffers(const tinygltf::Model& model, const SceneLayout& layout, std::string& error);
    // Returns the number of textures uploaded.
    std::size_t UploadTextures(const SceneLayout& layout, std::vector<ImageJob>& images,
                               const std::vector<int>& jobOfImage, const std::vector<bool>& fits,
                               std::vector<std::string>& warnings);
    void Finish(SceneLayout layout, nlohmann::ordered_json description);

    Bounds GetBounds() const override
    {
        return bounds_;
    }
    Atmosphere GetAtmosphere() const override
    {
        return air_;
    }
    KnotRecord StartPose() const override
    {
        return start_;
    }
    float FreeFlightSpeed() const override
    {
        return speed_;
    }
    void Draw(const FrameView& view, FrameCounts& counts) override;
    nlohmann::ordered_json Describe() const override
    {
        return description_;
    }

  private:
    struct DrawState {
        // Starts at values no item has, so that the first item of a frame sets its material,
        // texture and vertex array. The winding starts at the front face that Draw restores at its
        // end.
        std::size_t primitive = SIZE_MAX;
        int material = -1;
        Winding winding = Winding::CounterClockwise;
    };
    void DrawItem(const SceneDrawItem& item, DrawState& state, FrameCounts& counts);

    SceneLayout layout_;
    Bounds bounds_;
    Atmosphere air_;
    KnotRecord start_{};
    float speed_ = 1.0f;
    nlohmann::ordered_json description_;
    std::size_t firstBlended_ = 0;                          // items from here on blend
    std::vector<std::pair<float, std::size_t>> blendOrder_; // reused from frame to frame

    GlProgram program_;
    ShadedUniforms shading_;
    // glUniform calls ignore a location of -1, so a uniform that the linked program does not have
    // does no harm.
    GLint model_ = -1, normal_ = -1, baseColor_ = -1, textured_ = -1, hasNormals_ = -1,
          alphaCutoff_ = -1, blend_ = -1;
    std::vector<GlBuffer> buffers_;     // per buffer view of the asset; empty where unused
    std::vector<GlVertexArray> arrays_; // per primitive
    std::vector<GlTexture> textures_;   // per layout texture; empty where its image failed
};

void BindAttribute(GLuint location, const SceneAttribute& a, const std::vector<GlBuffer>& buffers)
{
    // A disabled array makes GL use the attribute's current value for every vertex. Draw sets that
    // value to white for location 3, the colour.
    if (a.accessor < 0) {
        glDisableVertexAttribArray(location);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers[static_cast<std::size_t>(a.bufferView)].get());
    glEnableVertexAttribArray(location);
    // With a buffer bound to GL_ARRAY_BUFFER the last argument is a byte offset into it, not an
    // address. The vertex array remembers the buffer bound at this call, so the bind above has to
    // come first.
    glVertexAttribPointer(location, a.components, static_cast<GLenum>(a.componentType),
                          a.normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(a.stride),
                          reinterpret_cast<const void*>(a.offset));
}

bool SceneWorld::UploadBuffers(const tinygltf::Model& model, const SceneLayout& layout,
                               std::string& error)
{
    program_ = BuildProgram(kSceneVertexShader, kSceneFragmentShader, error);
    if (!program_)
        return false;
    buffers_.resize(model.bufferViews.size());
    for (const ScenePrimitive& p : layout.primitives) {
        for (const SceneAttribute* a :
             {&p.position, &p.normal, &p.texcoord, &p.color, &p.indices}) {
            // Attributes often share a buffer view, for instance interleaved positions and
            // normals. The view is uploaded for the first one that names it, and the others find
            // its slot filled.
            if (a->accessor < 0 || buffers_[static_cast<std::size_t>(a->bufferView)])
                continue;
            // The view's bytes as they are; AccessorData checked that they
            // lie in the buffer.
            const tinygltf::BufferView& view =
                model.bufferViews[static_cast<std::size_t>(a->bufferView)];
            const std::vector<unsigned char>& bytes =
                model.buffers[static_cast<std::size_t>(view.buffer)].data;
            GlBuffer buffer = MakeBuffer();
            // Index data goes through GL_ARRAY_BUFFER as well, because the element array binding
            // belongs to the bound vertex array and none has been made yet. A buffer object can be
            // bound to either target later.
            glBindBuffer(GL_ARRAY_BUFFER, buffer.get());
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(view.byteLength),
                         bytes.data() + view.byteOffset, GL_STATIC_DRAW);
            buffers_[static_cast<std::size_t>(a->bufferView)] = std::move(buffer);
        }
    }
    arrays_.reserve(layout.primitives.size());
    for (const ScenePrimitive& p : layout.primitives) {
        // One vertex array per primitive, in the layout's order, so that an item's primitive
        // number is also its index into arrays_.
        arrays_.push_back(MakeVertexArray());
        glBindVertexArray(arrays_.back().get());
        BindAttribute(0, p.position, buffers_);
        BindAttribute(1, p.normal, buffers_);
        BindAttribute(2, p.texcoord, buffers_);
        BindAttribute(3, p.color, buffers_);
        // The element buffer binding is stored in the vertex array, so DrawItem gets the indices
        // back by binding the array alone.
        if (p.indices.accessor >= 0)
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,
                         buffers_[static_cast<std::size_t>(p.indices.bufferView)].get());
    }
    // Unbound first, so that no later element buffer binding changes the last primitive's vertex
    // array.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Reads what the workers wrote without a lock, so the pool has to be finished before. textures_
// keeps one slot per layout texture; a slot whose image failed or did not fit stays empty, and
// DrawItem then draws without a texture.
std::size_t SceneWorld::UploadTextures(const SceneLayout& layout, std::vector<ImageJob>& images,
                                       const std::vector<int>& jobOfImage,
                                       const std::vector<bool>& fits,
                                       std::vector<std::string>& warnings)
{
    std::size_t uploaded = 0;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    textures_.resize(layout.textures.size());
    for (std::size_t t = 0; t < layout.textures.size(); ++t) {
        const SceneTexture& texture = layout.textures[t];
        ImageJob& job =
            images[static_cast<std::size_t>(jobOfImage[static_cast<std::size_t>(texture.image)])];
        if (!job.error.empty() || !fits[t])
            continue; // warned once per image below, or for the budget
        if (job.pixels.width > largest || job.pixels.height > largest) {
            // Stored on the job and not as a warning, so that an image used by several textures is
            // reported once, in the loop at the end.
            job.error = "image " + std::to_string(job.image) + " is larger than the " +
                        std::to_string(largest) + " pixels a side GL takes";
            continue;
        }
        GlTexture name = MakeTexture();
        glBindTexture(GL_TEXTURE_2D, name.get());
        // The levels the workers made: glGenerateMipmap would make them on
        // the main thread, and costs llvmpipe a shader compile.
        const bool mipmapped = UsesMipmaps(texture.minFilter);
        // An image may have levels because another of its textures asked for them. A texture that
        // does not sample mipmaps still uploads level 0 alone.
        const std::size_t levels = mipmapped ? job.levels.size() : 0;
        for (std::size_t level = 0; level <= levels; ++level) {
            const TextureImage& image = level == 0 ? job.pixels : job.levels[level - 1];
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_SRGB8_ALPHA8, image.width,
                         image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        }
        // GL expects levels down to one pixel by default and treats a mipmapped texture that lacks
        // some as incomplete. With two levels below the pixels, the loop uploads 0, 1 and 2, and
        // the maximum is set to 2.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture.magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texture.minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, texture.wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, texture.wrapT);
        textures_[t] = std::move(name);
        ++uploaded;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // The pixels are released only after all textures are made, since several textures can read
    // the same job.
    for (ImageJob& job : images) {
        if (!job.error.empty())
            warnings.push_back(job.error + "; its textures are drawn without it");
        job.pixels = TextureImage{}; // on the GPU now
        job.levels.clear();
    }
    return uploaded;
}

void SceneWorld::Finish(SceneLayout layout, nlohmann::ordered_json description)
{
    layout_ = std::move(layout);
    bounds_ = SceneBounds(layout_);
    // Depends on the items already being in drawing order with the blended ones last. Without a
    // blended item it stays at the item count, and Draw skips its blended pass.
    firstBlended_ = layout_.items.size();
    for (std::size_t i = 0; i < layout_.items.size(); ++i) {
        const ScenePrimitive& p = layout_.primitives[layout_.items[i].primitive];
        if (layout_.materials[static_cast<std::size_t>(p.material)].alpha == AlphaMode::Blend) {
            firstBlended_ = i;
            break;
        }
    }

    const qxVec3 lo = bounds_.min, hi = bounds_.max;
    const qxVec3 size{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    // The lower limit keeps the divisions below finite when the box has no size, as for an empty
    // box at the origin.
    const float diagonal =
        std::max(std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z), 1e-3f);
    air_ = Daylight(1.0f / diagonal);
    // A box of 3 by 4 by 12 has a diagonal of 13, so the speed is 13 / 30, about 0.43 units a
    // second.
    speed_ = diagonal / kCrossingSeconds;
    const qxVec3 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    // Starts outside the box on its low z side, a tenth of the diagonal away and at 0.6 of its
    // height, facing the centre. For a 3 by 4 by 12 box with its low corner at the origin that is
    // (1.5, 2.4, -1.3), and d is (0, -0.4, 7.3). The step back also gives d a length when the box
    // is a point at the origin.
    start_.position = qxVec3{centre.x, lo.y + 0.6f * size.y, lo.z - 0.1f * diagonal};
    const qxVec3 d{centre.x - start_.position.x, centre.y - start_.position.y,
                   centre.z - start_.position.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    start_.direction = qxVec3{d.x / length, d.y / length, d.z / length};

    shading_ = SetUpShadedProgram(program_.get(), air_);
    const GLuint program = program_.get();
    model_ = glGetUniformLocation(program, "uModel");
    normal_ = glGetUniformLocation(program, "uNormalMatrix");
    baseColor_ = glGetUniformLocation(program, "uBaseColor");
    textured_ = glGetUniformLocation(program, "uTextured");
    hasNormals_ = glGetUniformLocation(program, "uHasNormals");
    alphaCutoff_ = glGetUniformLocation(program, "uAlphaCutoff");
    blend_ = glGetUniformLocation(program, "uBlend");
    // glUniform1i writes to the program in use, so this line relies on SetUpShadedProgram having
    // left the program bound. Unit 0 is the one Draw makes active.
    glUniform1i(glGetUniformLocation(program, "uBaseTexture"), 0);
    glUseProgram(0);
    description_ = std::move(description);
}

// Changes GL state only where the item differs from the one before, as recorded in state. This
// pays off because the opaque items are grouped by material and primitive. GL state that DrawItem
// tracks must not be changed elsewhere between two calls that share a state.
void SceneWorld::DrawItem(const SceneDrawItem& item, DrawState& state, FrameCounts& counts)
{
    const ScenePrimitive& p = layout_.primitives[item.primitive];
    if (item.primitive != state.primitive) {
        state.primitive = item.primitive;
        const SceneMaterial& m = layout_.materials[static_cast<std::size_t>(p.material)];
        const GlTexture* texture =
            m.texture >= 0 ? &textures_[static_cast<std::size_t>(m.texture)] : nullptr;
        // Needs a texture object that was really made and coordinates to read it with; otherwise
        // the material's base colour is used alone.
        const bool textured = texture && *texture && p.texcoord.accessor >= 0;
        if (p.material != state.material) {
            state.material = p.material;
            glUniform4fv(baseColor_, 1, m.baseColor);
            // No alpha is below -1, so for a material that is not masked the cutoff removes
            // nothing.
            glUniform1f(alphaCutoff_, m.alpha == AlphaMode::Mask ? m.alphaCutoff : -1.0f);
            glUniform1i(blend_, m.alpha == AlphaMode::Blend);
            if (m.doubleSided)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
        }
        // Set per primitive and not per material: two primitives of one material can differ in
        // whether they have texture coordinates.
        glBindTexture(GL_TEXTURE_2D, textured ? texture->get() : 0);
        glUniform1i(textured_, textured);
        glUniform1i(hasNormals_, p.normal.accessor >= 0);
        glBindVertexArray(arrays_[item.primitive].get());
    }
    if (item.winding != state.winding) {
        state.winding = item.winding;
        UseFrontFace(item.winding);
    }
    // Set for every item, since items that share a primitive belong to different nodes and have
    // their own matrices.
    glUniformMatrix4fv(model_, 1, GL_FALSE, item.model.m);
    glUniformMatrix3fv(normal_, 1, GL_FALSE, item.normal);
    const GLenum mode = static_cast<GLenum>(p.mode);
    if (p.indices.accessor >= 0)
        glDrawElements(mode, static_cast<GLsizei>(p.elementCount),
                       static_cast<GLenum>(p.indices.componentType),
                       reinterpret_cast<const void*>(p.indices.offset));
    else
        glDrawArrays(mode, 0, static_cast<GLsizei>(p.vertexCount));
    // Vertices count once per draw, however often the indices use them.
    counts.vertices += p.vertexCount;
    counts.faces += p.faces;
    counts.drawCalls += 1;
}

void SceneWorld::Draw(const FrameView& view, FrameCounts& counts)
{
    BeginWorldDraw();
    SetShading(program_.get(), shading_, view);
    glActiveTexture(GL_TEXTURE0);
    glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f); // the colour of primitives without COLOR_0

    // Shared by both passes, so that the first blended item changes only what differs from the
    // last opaque one.
    DrawState state;
    for (std::size_t i = 0; i < firstBlended_; ++i)
        if (ShouldDraw(view, layout_.items[i].bounds))
            DrawItem(layout_.items[i], state, counts);

    if (firstBlended_ < layout_.items.size()) {
        // Blended items far to near, over what is opaque, without writing
        // depth.
        blendOrder_.clear();
        for (std::size_t i = firstBlended_; i < layout_.items.size(); ++i) {
            const Bounds& box = layout_.items[i].bounds;
            if (!ShouldDraw(view, box))
                continue;
            const qxVec3 centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                                (box.min.z + box.max.z) * 0.5f};
            // Blended items are ordered by the view depth of their box's centre, so whole items
            // are sorted and not their triangles.
            blendOrder_.emplace_back(ToViewSpace(view.view, centre).z, i);
        }
        // The largest view depth comes first: depths of 3, 12 and 7 are drawn as 12, 7, 3.
        std::sort(blendOrder_.begin(), blendOrder_.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const auto& entry : blendOrder_)
            DrawItem(layout_.items[entry.second], state, counts);
        // The depth mask also governs glClear, so leaving it off would keep the next frame's depth
        // buffer from being cleared.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // The last item may have been double-sided or clockwise. Culling and the front face go back to
    // what the next frame's fresh DrawState takes for granted.
    glEnable(GL_CULL_FACE);
    UseFrontFace(Winding::CounterClockwise);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
}

// Why a scene with no item to draw is refused.
std::string NothingToDraw(const tinygltf::Model& model, const SceneLayout& layout,
                          const std::string& firstProblem)
{
    // Asks from the general to the particular, so that the reason names the first thing that is
    // missing. firstProblem is used only when there are meshes in the scene and none could be
    // drawn.
    if (model.meshes.empty())
        return "it has no mesh";
    if (layout.meshNodes == 0)
        return layout.scene >= 0
                   ? "no node of scene " + std::to_string(layout.scene) + " holds a mesh"
                   : "no node holds a mesh";
    return "none of its meshes can be drawn" +
           (firstProblem.empty() ? std::string() : ": " + firstProblem);
}

void PrintWarnings(const std::string& file, const std::vector<std::string>& warnings)
{
    for (std::size_t i = 0; i < warnings.size() && i < kWarningsShown; ++i)
        std::fprintf(stderr, "qxcam-viewer: %s: warning: %s\n", file.c_str(), warnings[i].c_str());
    // With 13 warnings, 10 are printed and this line reports 3 more.
    if (warnings.size() > kWarningsShown)
        std::fprintf(stderr, "qxcam-viewer: %s: %zu more warnings (all in the stats JSON)\n",
                     file.c_str(), warnings.size() - kWarningsShown);
}

// Everything one load holds while it runs. The pool is the last member, so
// that it is finished, and no task still reads the others, before they go.
struct SceneLoad {
    std::string file;
    std::filesystem::path folder;
    std::string bytes;
    std::string hash; // of the bytes, from a worker
    tinygltf::Model model;
    SceneLayout layout;
    std::vector<std::string> warnings;
    std::vector<SourceFile> buffers; // the buffers that are files of their own
    std::vector<int> jobOfImage;
    std::vector<ImageJob> images;
    std::vector<PrimitiveCheck> checks;
    TaskPool pool;

    std::uint64_t budget = 0;       // bytes of decoded textures
    // Never above budget, since SpendBudget adds a cost only when it fits the rest; the unsigned
    // subtraction there relies on it.
    std::uint64_t textureBytes = 0; // what the textures that fit take of it
    std::vector<bool> fits;         // per layout texture: within the budget

    void QueueWork();
    void SpendBudget();
    std::string TakeChecks();
    nlohmann::ordered_json Describe(std::size_t textures) const;
};

// Gives the textures their share of the budget, in order, from the sizes
// their images declare: one that does not fit the rest is drawn without
// its image (one warning says which), and an image no texture that fits
// uses is not decoded.
void SceneLoad::SpendBudget()
{
    // Runs on the calling thread after the headers are read and before any decoding is queued, so
    // it can write to the jobs without a lock.
    fits.assign(layout.textures.size(), false);
    std::set<int> left;
    std::uint64_t asked = 0;
    for (std::size_t t = 0; t < layout.textures.size(); ++t) {
        const SceneTexture& texture = layout.textures[t];
        ImageJob& job =
            images[static_cast<std::size_t>(jobOfImage[static_cast<std::size_t>(texture.image)])];
        if (!job.error.empty())
            continue;
        const bool mipmaps = UsesMipmaps(texture.minFilter);
        const std::uint64_t cost = TextureImageBytes(job.width, job.height, mipmaps);
        // A texture that does not fit does not end the loop, and a smaller one after it may still
        // fit. With a budget of 100 and 60 spent, a cost of 50 is left out, and a following cost
        // of 30 is taken, which makes 90.
        if (cost > budget - textureBytes) {
            left.insert(texture.image);
            asked += cost;
            continue;
        }
        // Two textures of one image are both charged, since each is uploaded as a texture object
        // of its own.
        textureBytes += cost;
        fits[t] = true;
        job.decode = true;
        // One texture that samples mipmaps is enough for the job to make levels; a later one that
        // does not must not switch them off again.
        job.mipmaps |= mipmaps;
    }
    if (left.empty())
        return;
    std::string list;
    for (int image : left)
        list += (list.empty() ? "" : ", ") + std::to_string(image);
    constexpr double kMiB = 1024.0 * 1024.0;
    char sizes[96];
    std::snprintf(sizes, sizeof sizes, "%.0f MiB; %.0f MiB more were asked for",
                  static_cast<double>(budget) / kMiB, static_cast<double>(asked) / kMiB);
    warnings.push_back(std::string("the textures are past the texture budget of ") + sizes +
                       ": the textures of image" + (left.size() > 1 ? "s " : " ") + list +
                       " that do not fit are drawn without them (--texture-budget MIB sets it)");
}

// Queues what reads every byte or element, once the layout is known: the
// images (their headers first, so that the budget is spent on what they
// declare before a pixel is decoded), the primitives' checks, the
// identities of the buffer files.
void SceneLoad::QueueWork()
{
    // Maps an image to its job, with -1 for an image that no layout texture uses. Textures of
    // images 2, 0 and 2, in an asset of three images, give the jobs [2, 0] and the map [1, -1, 0].
    jobOfImage.assign(model.images.size(), -1);
    for (const SceneTexture& texture : layout.textures) {
        int& job = jobOfImage[static_cast<std::size_t>(texture.image)];
        if (job < 0) {
            job = static_cast<int>(images.size());
            images.emplace_back();
            images.back().image = texture.image;
        }
    }
    const std::string base = folder.string();
    // The tasks hold references to elements of images, so the vector must not grow from here on.
    for (ImageJob& job : images)
        pool.Add([this, &job, base] { ReadImageHeader(model, base, budget, job); });
    // The declared sizes have to be known before the budget can be spent. The pool is shared, so
    // this also waits for the hash of the file, which CreateGltfWorld queued earlier.
    pool.Drain();
    SpendBudget();
    for (ImageJob& job : images)
        if (job.decode)
            pool.Add([&job] { DecodeImage(job); });
    // Sized before the tasks are queued: each task writes only to its own element, which needs no
    // lock as long as the vector does not move.
    checks.resize(layout.primitives.size());
    for (std::size_t p = 0; p < layout.primitives.size(); ++p)
        pool.Add([this, p] {
            const ScenePrimitive& prim = layout.primitives[p];
            // The returned bool is not needed, because TakeChecks goes by whether indexError is
            // empty.
            CheckIndices(model, prim, checks[p].indexError);
            if (!prim.boundsKnown) {
                checks[p].measured = true;
                checks[p].box = MeasurePositions(model, prim);
            }
        });
    std::vector<const tinygltf::Buffer*> files;
    // Picks the buffers that came from files of their own: one inside a binary glTF has no URI,
    // and a data URI carries its bytes in the asset itself.
    for (const tinygltf::Buffer& buffer : model.buffers)
        if (!buffer.uri.empty() && buffer.uri.rfind("data:", 0) != 0) {
            buffers.push_back(SourceFile{buffer.uri, "", buffer.data.size()});
            files.push_back(&buffer);
        }
    // A second loop, because the tasks write into buffers: queued from the loop above, they could
    // run while push_back moves the elements.
    for (std::size_t b = 0; b < files.size(); ++b)
        pool.Add([this, b, buffer = files[b]] {
            buffers[b].hash = PathIdentity(buffer->data.data(), buffer->data.size());
        });
}

// Takes what the workers found into the layout and the warnings, once the
// pool is finished; returns the first primitive dropped, if any.
std::string SceneLoad::TakeChecks()
{
    // Has to run before FinishSceneLayout, which needs every box and drops the items of primitives
    // marked here as not drawable.
    std::string first;
    for (std::size_t p = 0; p < layout.primitives.size(); ++p) {
        ScenePrimitive& prim = layout.primitives[p];
        const std::string name =
            "mesh " + std::to_string(prim.mesh) + " primitive " + std::to_string(prim.index);
        if (!checks[p].indexError.empty()) {
            prim.drawable = false;
            warnings.push_back(name + " is not drawn: indices: " + checks[p].indexError);
            if (first.empty())
                first = warnings.back();
        }
        if (checks[p].measured) {
            prim.local = checks[p].box;
            prim.boundsKnown = true;
            warnings.push_back(name + ": POSITION has no min and max; its box was measured");
        }
    }
    return first;
}

nlohmann::ordered_json SceneLoad::Describe(std::size_t textures) const
{
    nlohmann::ordered_json d;
    d["kind"] = "gltf";
    d["file"] = file;
    d["hash"] = hash;
    d["bytes"] = bytes.size();
    // Made an array at once, so that an asset without other files gives an empty list and not
    // null.
    d["other_files"] = nlohmann::ordered_json::array();
    for (const SourceFile& source : buffers)
        d["other_files"].push_back(SourceJson(source));
    for (const ImageJob& job : images)
        if (!job.source.file.empty())
            d["other_files"].push_back(SourceJson(job.source));
    d["generator"] = model.asset.generator;
    d["scene"] =
        layout.scene >= 0 ? nlohmann::ordered_json(layout.scene) : nlohmann::ordered_json(nullptr);
    unsigned long vertices = 0, faces = 0;
    // Counted per item, as one frame with everything in view would draw it: a primitive of 24
    // vertices held by three nodes adds 72.
    for (const SceneDrawItem& item : layout.items) {
        vertices += layout.primitives[item.primitive].vertexCount;
        faces += layout.primitives[item.primitive].faces;
    }
    const Bounds box = SceneBounds(layout);
    d["mesh_nodes"] = layout.meshNodes;
    d["draw_items"] = layout.items.size();
    d["vertices"] = vertices;
    d["faces"] = faces;
    d["materials"] = model.materials.size();
    d["textures"] = textures;
    d["texture_bytes"] = textureBytes;
    d["texture_budget"] = budget;
    d["bounds"] = {{"min", {box.min.x, box.min.y, box.min.z}},
                   {"max", {box.max.x, box.max.y, box.max.z}}};
    return d;
}

} // namespace

std::unique_ptr<World> CreateGltfWorld(const std::string& file, std::uint64_t textureBudget,
                                       std::string& error)
{
    const double started = Now();
    // Sets the caller's error and returns a null pointer, so that each failure below is a single
    // return.
    auto refuse = [&](const std::string& reason) {
        error = file + ": cannot load the scene: " + reason;
        return nullptr;
    };
    SceneLoad l;
    l.file = file;
    l.budget = textureBudget;
    l.folder = std::filesystem::path(file).parent_path();
    // ReadInputFile writes its message straight into error, so this failure does not go through
    // refuse.
    if (!ReadInputFile(file, file, &l.bytes, &error))
        return nullptr;
    const double read = Now();
    // Hashed on a worker while this thread parses. From here on l.bytes must not change, and
    // l.hash must not be read before the pool has drained or finished.
    l.pool.Add([&l] { l.hash = PathIdentity(l.bytes.data(), l.bytes.size()); });

    GltfLoadOptions options;
    options.baseDir = l.folder.string();
    options.keepImages = true;
    std::string reason;
    if (!LoadGltf(l.bytes, options, &l.model, &reason, &l.warnings))
        return refuse(reason);
    if (!LayOutScene(l.model, l.layout, reason))
        return refuse(reason);
    // Asked before any work is queued, so that a scene with nothing to draw is refused without
    // decoding its images.
    if (l.layout.items.empty())
        return refuse(NothingToDraw(l.model, l.layout,
                                    l.layout.warnings.empty() ? "" : l.layout.warnings.front()));
    l.warnings.insert(l.warnings.end(), l.layout.warnings.begin(), l.layout.warnings.end());
    l.QueueWork();
    const double parsed = Now();

    auto world = std::make_unique<SceneWorld>();
    // Uploads while the workers are busy. Both sides only read the model and the layout, so they
    // need no lock.
    if (!world->UploadBuffers(l.model, l.layout, reason))
        return refuse(reason);
    const double uploaded = Now();
    // From here no worker is left, and the checks, pixels and hashes can be read without a lock.
    l.pool.Finish();
    const double waited = Now();

    const std::string dropped = l.TakeChecks();
    const std::size_t textures =
        world->UploadTextures(l.layout, l.images, l.jobOfImage, l.fits, l.warnings);
    FinishSceneLayout(l.layout);
    // Asked again, because the index checks may have dropped the last item; dropped then says what
    // was wrong with the first such primitive.
    if (l.layout.items.empty())
        return refuse(NothingToDraw(l.model, l.layout, dropped));
    // GL keeps an error flag until it is read, so this one call after the uploads also catches an
    // error raised early among them.
    if (glGetError() != GL_NO_ERROR)
        return refuse("OpenGL error while uploading it");
    const double done = Now();

    // Described before the layout is moved into the world below, and after FinishSceneLayout, so
    // that it counts the items that are really drawn.
    nlohmann::ordered_json description = l.Describe(textures);
    // The five phases add up to the total. Readings of 0, 1, 3, 4, 6 and 7 seconds give 1 + 2 + 1
    // + 2 + 1 = 7. The workers entry is only the time this thread spent finishing the pool, not
    // all the time the workers ran.
    description["load_seconds"] = {{"total", done - started},      {"read", read - started},
                                   {"parse", parsed - read},       {"upload", uploaded - parsed},
                                   {"workers", waited - uploaded}, {"textures", done - waited}};
    description["warnings"] = l.warnings;
    PrintWarnings(file, l.warnings);
    world->Finish(std::move(l.layout), std::move(description));
    return world;
}
