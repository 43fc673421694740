/*
 * Loads a glTF or GLB asset from memory into a tinygltf model and gives range-checked access to
 * its accessors and images. LoadGltf checks the container's framing and the JSON's depth, then
 * runs tinygltf with callbacks that share one FileAccess, where the first refused file becomes the
 * load's error. Accessor and image lookups check indexes and ranges again and hand out pointers
 * into the model, which must outlive them unchanged. The rest builds column-major matrices from
 * nodes and turns child lists into a parent table.
 */
#include "gltf_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "input_file.h"
#include "message_text.h"

namespace {

// Assembles the value from the highest byte down, so the host's byte order does not matter: 02 01
// 00 00 gives 0x102. The caller must make sure that at + 3 lies within bytes. The cast keeps a
// byte above 0x7F from being sign-extended.
std::uint32_t U32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// The container's framing, checked before tinygltf reads it so that a file
// cut short is named as such.
bool CheckGlbFraming(const std::string& bytes, std::string* error)
{
    if (bytes.size() < 12) {
        *error = "the binary container is cut short: " + std::to_string(bytes.size()) +
                 " bytes, less than its 12-byte header";
        return false;
    }
    const std::uint32_t version = U32At(bytes, 4);
    if (version != 2) {
        *error = "the binary container is version " + std::to_string(version) + ", not 2";
        return false;
    }
    // Held in 64 bits, like the offsets below, so that adding a chunk length near 4 GiB cannot
    // wrap. Bytes after the stated total are tolerated.
    const std::uint64_t total = U32At(bytes, 8);
    if (total > bytes.size()) {
        *error = "the binary container is cut short: its header gives " + std::to_string(total) +
                 " bytes, the file has " + std::to_string(bytes.size());
        return false;
    }
    std::uint64_t at = 12;
    // Each pass keeps at <= total, so total - at cannot wrap. With total 100 and at 12, a chunk of
    // 80 bytes just fits (100 - 12 - 8) and moves at to 100, which ends the loop; 81 is refused.
    for (int chunk = 0; at < total; ++chunk) {
        if (total - at < 8) {
            *error = "the binary container is cut short inside the header of chunk " +
                     std::to_string(chunk);
            return false;
        }
        const std::uint64_t length = U32At(bytes, static_cast<std::size_t>(at));
        const std::uint32_t type = U32At(bytes, static_cast<std::size_t>(at + 4));
        const char* name = type == 0x4E4F534Au ? "JSON" : type == 0x004E4942u ? "BIN" : "unknown";
        if (length > total - at - 8) {
            *error = std::string("the binary container is cut short: its ") + name +
                     " chunk gives " + std::to_string(length) + " bytes, " +
                     std::to_string(total - at - 8) + " are there";
            return false;
        }
        at += 8 + length;
    }
    return true;
}

// One line out of tinygltf's messages, which may span several.
std::string OneLine(const std::string& text)
{
    // Trailing carriage returns and spaces go and blank lines are dropped, so the lines "a", ""
    // and "b" become "a; b".
    std::string line;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part);) {
        while (!part.empty() && (part.back() == '\r' || part.back() == ' '))
            part.pop_back();
        if (part.empty())
            continue;
        if (!line.empty())
            line += "; ";
        line += part;
    }
    constexpr std::size_t kLongest = 300;
    if (line.size() > kLongest)
        line = line.substr(0, kLongest) + "...";
    return line;
}

// Keeps one entry per line, each shortened on its own, and appends to what lines already holds.
void AddLines(const std::string& text, std::vector<std::string>* lines)
{
    std::istringstream in(text);
    for (std::string part; std::getline(in, part);)
        if (!part.empty())
            lines->push_back(OneLine(part));
}

// What the file callbacks of one load know: whether buffers outside the
// asset may be read, the folder they must lie in, the most bytes a buffer
// declares, and the first refusal, kept as the load's one-line reason.
struct FileAccess {
    // While this is false, ReadFile refuses a name before it touches the disk.
    bool allowed = false;
    std::string baseDir;
    // Borrowed from LoadGltf's argument, for the length of the load only.
    const std::string* asset = nullptr; // its bytes
    bool binary = false;
    // Unset means not computed yet, which is different from 0, the result for an asset that
    // declares no length.
    std::optional<std::uint64_t> largestBuffer; // found when the first file is read
    std::string refusal;
};

std::uint64_t LargestDeclaredBuffer(const std::string& bytes, bool binary);

// tinygltf looks for a file with FileExists and then reads the first it
// finds. Every name counts as there, so that it never falls back to the
// working folder and ReadFile gives the reason for a file it refuses.
bool FileExists(const std::string&, void*)
{
    return true;
}

// Hands the path back unchanged, so that nothing in a URI, such as a tilde or a variable, is
// expanded.
std::string ExpandFilePath(const std::string& path, void*)
{
    return path;
}

// tinygltf joins the folder and the URI's decoded name with a slash; the
// name is what follows.
std::string NameInFolder(const std::string& path, const std::string& baseDir)
{
    if (baseDir.empty() || path.compare(0, baseDir.size(), baseDir) != 0)
        return path;
    // With the folder /m/a, the path /m/a/x.bin gives x.bin. If baseDir already ends in a
    // separator, no other is skipped: a further slash belongs to the name, and GltfFileInFolder
    // then refuses it as absolute.
    std::size_t at = baseDir.size();
    if (at < path.size() && (path[at] == '/' || path[at] == '\\') && baseDir.back() != '/' &&
        baseDir.back() != '\\')
        ++at;
    return path.substr(at);
}

// Runs the checks before the read: permission, folder, opening, size, and the bytes last, so out
// is untouched until the file has been accepted. user is the FileAccess of the load in progress.
bool ReadFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
              void* user)
{
    FileAccess& access = *static_cast<FileAccess*>(user);
    const std::string name = NameInFolder(path, access.baseDir);
    // Only the first reason is kept for LoadGltf, which prefers it to tinygltf's text; err
    // collects all of them.
    auto refuse = [&](const std::string& reason) {
        if (access.refusal.empty())
            access.refusal = reason;
        *err += reason + "\n";
        return false;
    };
    if (!access.allowed)
        return refuse("files outside the asset are not read here: " + QuotedValue(name));
    std::string file, error;
    if (!GltfFileInFolder(access.baseDir, name, "buffer", &file, &error))
        return refuse(error);
    InputFile input;
    if (!input.Open(file, name, &error))
        return refuse(error);
    // A buffer must be as long as it declares: a larger file is refused
    // before a byte of it is read.
    if (!access.largestBuffer)
        access.largestBuffer = LargestDeclaredBuffer(*access.asset, access.binary);
    // The callback is given a path but not the buffer it belongs to, so the bound is the largest
    // length declared: with buffers of 100 and 5000 bytes, a file of 5001 is refused. A bound of 0
    // admits only an empty file.
    if (input.Size() > *access.largestBuffer)
        return refuse(FileMessage(name, 0,
                                  "the buffer file has " + std::to_string(input.Size()) +
                                      " bytes, more than the asset declares for any buffer (" +
                                      std::to_string(*access.largestBuffer) + ")"));
    out->resize(static_cast<std::size_t>(input.Size()));
    std::size_t got = 0;
    if (!input.Read(out->data(), out->size(), &got, &error))
        return refuse(error);
    // Read may deliver fewer bytes than asked for; shrinking to that count drops the zeros that
    // resize put there.
    out->resize(got);
    return true;
}

// The JSON's deepest nesting of arrays and objects, counted up to `limit`
// (strings skipped, escapes and all). tinygltf turns extras and extensions
// into values by recursion, which a deep enough document overflows.
std::size_t JsonDepth(const char* text, std::size_t size, std::size_t limit)
{
    // The text [[{}]] counts 3. The scan stops once deepest passes limit, so the result is at most
    // limit + 1 and is good only for comparing with limit. Brackets are not matched by kind;
    // malformed text is left to the parser.
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            // The escaped character is skipped as well, so that an escaped quote does not end the
            // string and expose its brackets to the count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Reached only above depth 0, since a stray closing bracket would otherwise wrap the
            // unsigned count.
            --depth;
        }
    }
    return deepest;
}

// The asset's JSON: the whole text, or a .glb's JSON chunk (as far as the
// file holds it).
std::pair<std::size_t, std::size_t> JsonPart(const std::string& bytes, bool binary)
{
    if (!binary)
        return {0, bytes.size()};
    // 20 is the 12-byte file header plus the first chunk's 8-byte header, whose length field is at
    // byte 12. A container of the bare header passes CheckGlbFraming, so the size must be tested
    // before that field is read.
    if (bytes.size() < 20)
        return {0, 0};
    return {20, std::min<std::size_t>(U32At(bytes, 12), bytes.size() - 20)};
}

// The largest byteLength among the asset's buffers, read from its JSON
// before tinygltf reads any file; 0 when the JSON cannot be read, which
// tinygltf then reports.
std::uint64_t LargestDeclaredBuffer(const std::string& bytes, bool binary)
{
    const auto [from, length] = JsonPart(bytes, binary);
    // Only the buffers are kept of the document.
    const auto keep = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        // Returning false for a key drops its value too. Depth 1 means the root object's own keys;
        // deeper keys go or stay with their parent.
        return !(depth == 1 && event == nlohmann::json::parse_event_t::key && parsed != "buffers");
    };
    // The last argument turns exceptions off: broken JSON gives a discarded value, which is not an
    // object and so ends in the return of 0 below.
    const nlohmann::json doc = nlohmann::json::parse(
        bytes.begin() + static_cast<std::ptrdiff_t>(from),
        bytes.begin() + static_cast<std::ptrdiff_t>(from + length), keep, false);
    std::uint64_t largest = 0;
    if (!doc.is_object() || !doc.contains("buffers") || !doc["buffers"].is_array())
        return 0;
    // Entries whose byteLength is missing, negative or not an integer are passed over, so get is
    // never called on a wrong type.
    for (const nlohmann::json& buffer : doc["buffers"])
        if (buffer.is_object() && buffer.contains("byteLength") &&
            buffer["byteLength"].is_number_unsigned())
            largest = std::max(largest, buffer["byteLength"].get<std::uint64_t>());
    return largest;
}

// Fills the writer's place in the callbacks with a refusal.
bool WriteFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*)
{
    *err += "files are not written while reading an asset\n";
    return false;
}

// tinygltf hands over an image in a buffer view without checking that the
// view lies in its buffer; such bytes are left where they are, for
// GltfImageBytes to check.
bool KeepImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
               const unsigned char* bytes, int size, void* keep)
{
    // Copies only images that have no buffer view, such as those in data URIs, and only if the
    // load asked for it. The bytes stay encoded, which as_is records. Returning true either way
    // keeps an image from failing the load.
    if (*static_cast<const bool*>(keep) && image->bufferView < 0 && size > 0) {
        image->image.assign(bytes, bytes + size);
        image->as_is = true;
    }
    return true;
}

// Tests offset + length <= size without forming the sum, which could wrap. The first comparison
// keeps size - offset from going below 0; a length of 0 at offset == size fits.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

} // namespace

// Decodes in one pass, so %2541 becomes %41 and not A. A percent sign without two hex digits after
// it stays as written. The result can hold "../" or a NUL, so a name must be checked after
// decoding, not before.
std::string GltfDecodedUri(const std::string& uri)
{
    const auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            // Together with the loop's own step this passes the whole escape: %2F gives 2 * 16 +
            // 15 = 47, a slash.
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// Refuses bad names by their text first, then resolves the path on disk and compares it with the
// folder. file is written only on success and error only on failure. what goes into the messages;
// it may be empty but not null.
bool GltfFileInFolder(const std::string& baseDir, const std::string& name, const char* what,
                      std::string* file, std::string* error)
{
    namespace fs = std::filesystem;
    const std::string shown =
        (*what != '\0' ? std::string(what) + " " : std::string()) + "URI " + QuotedValue(name);
    // A scheme is letters, digits, "+", "-" and "." before a colon, ahead
    // of any "/"; a relative reference cannot start so.
    const std::size_t colon = name.find(':');
    // Without a slash find_first_of gives npos, which is larger than any position. So data:x and
    // C:x count as schemes, while a/b:c does not, its slash being at 1 and its colon at 3.
    const bool scheme = colon != std::string::npos && colon > 0 &&
                        name.find_first_of("/\\") > colon &&
                        std::isalpha(static_cast<unsigned char>(name[0]));
    if (scheme || name.find('\0') != std::string::npos || fs::path(name).has_root_path() ||
        name.empty() || name[0] == '/' || name[0] == '\\') {
        *error = shown + " is not a relative file name; only files in the asset's folder are read";
        return false;
    }
    std::error_code ec;
    // The folder is resolved as well, or a link in its own path would make files inside it look
    // outside. weakly_canonical accepts parts that do not exist, so a missing file is not an error
    // here.
    const fs::path folder =
        fs::weakly_canonical(baseDir.empty() ? fs::path(".") : fs::path(baseDir), ec);
    fs::path target;
    // Skipped after a failure, because a second call that succeeded would clear ec and hide the
    // first error.
    if (!ec)
        target = fs::weakly_canonical(folder / fs::path(name), ec);
    if (ec) {
        *error = shown + ": cannot resolve it: " + ec.message();
        return false;
    }
    // Resolved, ".." and symbolic links included, it must lie in the folder.
    const fs::path inside = target.lexically_relative(folder);
    // For the folder /m/a, the name ../b resolves to /m/b, whose relative path starts with the
    // component ".." and is refused. A file called ..b is a component of its own and passes. An
    // empty result means that no relative path exists, as between two drives.
    if (inside.empty() || *inside.begin() == "..") {
        *error = shown + " leads outside the asset's folder; only files in it are read";
        return false;
    }
    *file = target.string();
    return true;
}

// The warnings are added only when the load succeeds; on failure error alone is set.
bool LoadGltf(const std::string& bytes, const GltfLoadOptions& options, tinygltf::Model* model,
              std::string* error, std::vector<std::string>* warnings)
{
    // The container is known by its first four bytes, not by a file name; anything else is taken
    // as JSON text.
    const bool binary = bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0;
    if (binary && !CheckGlbFraming(bytes, error))
        return false;
    // tinygltf takes the length as an unsigned int, so the cast below would cut a larger one.
    if (bytes.size() > 0xFFFFFFFFu) {
        *error = "the asset is larger than 4 GiB";
        return false;
    }

    const auto [jsonFrom, jsonLength] = JsonPart(bytes, binary);
    if (JsonDepth(bytes.data() + jsonFrom, jsonLength, kDeepestJson) > kDeepestJson) {
        *error =
            "its JSON nests arrays and objects more than " + std::to_string(kDeepestJson) + " deep";
        return false;
    }
    // The loader keeps pointers to access and keepImages, so both must live until the load
    // returns. keepImages is a copy because the callback's pointer is not const.
    FileAccess access;
    access.allowed = options.externalFiles;
    access.baseDir = options.externalFiles ? options.baseDir : std::string();
    access.asset = &bytes;
    access.binary = binary;
    bool keepImages = options.keepImages;
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&FileExists, &ExpandFilePath, &ReadFile, &WriteFile, &access});
    loader.SetImageLoader(&KeepImage, &keepImages);
    std::string err, warn;
    const auto size = static_cast<unsigned int>(bytes.size());
    const bool ok =
        binary ? loader.LoadBinaryFromMemory(model, &err, &warn,
                                             reinterpret_cast<const unsigned char*>(bytes.data()),
                                             size, access.baseDir)
               : loader.LoadASCIIFromString(model, &err, &warn, bytes.data(), size, access.baseDir);
    // ReadFile's refusal comes first since it names the cause; tinygltf's own text is used only
    // without one.
    if (!ok) {
        *error = !access.refusal.empty() ? access.refusal
                 : err.empty()           ? "not a glTF asset tinygltf can read"
                                         : OneLine(err);
        return false;
    }
    AddLines(warn, warnings);
    // An extension does not fail the load, even a required one; the caller learns of it from the
    // warning.
    for (const std::string& name : model->extensionsUsed) {
        bool required = false;
        for (const std::string& r : model->extensionsRequired)
            required = required || r == name;
        warnings->push_back("the asset uses the extension " + name +
                            (required ? " (required)" : "") + ", which is not read");
    }
    return true;
}

// Text is pretty-printed and binary is not, hence !binary. Binary output holds NUL bytes, so it
// must be written by its size.
std::string SaveGltf(const tinygltf::Model& model, bool binary)
{
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    writer.WriteGltfSceneToStream(&model, out, !binary, binary);
    return out.str();
}

// Goes from the accessor to its view to its buffer, checking each index before using it, and fills
// span only when everything has passed. The span borrows the buffer's memory and goes stale if the
// model's buffers change.
bool AccessorData(const tinygltf::Model& model, int index, AccessorSpan* span, std::string* error)
{
    const std::string name = "accessor " + std::to_string(index);
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
        *error = name + " does not exist";
        return false;
    }
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    if (a.sparse.isSparse) {
        *error = name + " is sparse, which is not read here";
        return false;
    }
    // tinygltf gives -1 for a type it does not know, which must be caught before the product below
    // becomes an unsigned size.
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    const int componentBytes =
        tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    if (components <= 0 || componentBytes <= 0) {
        *error = name + " has an unknown type or component type";
        return false;
    }
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size()) {
        *error = name + " has no buffer view";
        return false;
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
        *error = "buffer view " + std::to_string(a.bufferView) + " names no buffer";
        return false;
    }
    const std::vector<unsigned char>& buffer =
        model.buffers[static_cast<std::size_t>(view.buffer)].data;
    if (!Fits(view.byteOffset, view.byteLength, buffer.size())) {
        *error = "buffer view " + std::to_string(a.bufferView) + " (bytes " +
                 std::to_string(view.byteOffset) + " + " + std::to_string(view.byteLength) +
                 ") reaches past the end of its buffer of " + std::to_string(buffer.size()) +
                 " bytes";
        return false;
    }
    const std::size_t elementBytes = static_cast<std::size_t>(components * componentBytes);
    // A stride of 0 means tightly packed: three floats step by 3 * 4 = 12 bytes.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : elementBytes;
    // Interleaved elements of 12 bytes may have a stride of 16, but not 8, which would make
    // neighbours overlap, nor 14, which is no multiple of a float's 4 bytes.
    if (stride < elementBytes || stride % static_cast<std::size_t>(componentBytes) != 0) {
        *error = name + ": a byte stride of " + std::to_string(stride) +
                 " does not fit its elements of " + std::to_string(elementBytes) + " bytes";
        return false;
    }
    // With a count of 0, a.count - 1 would wrap to the largest size_t.
    if (a.count > 0) {
        // The last element needs its own bytes, not a whole stride. With a view of 100 bytes,
        // offset 4, elements of 12 and stride 16, (100 - 4 - 12) / 16 = 5, so 6 elements fit, the
        // last at bytes 84 to 95. Fits must come first, or the subtraction could wrap; dividing
        // avoids an overflow of count * stride.
        const bool fits = Fits(a.byteOffset, elementBytes, view.byteLength) &&
                          (a.count - 1) <= (view.byteLength - a.byteOffset - elementBytes) / stride;
        if (!fits) {
            *error = name + " (" + std::to_string(a.count) + " elements from byte " +
                     std::to_string(a.byteOffset) +
                     ") reaches past the end of its buffer view of " +
                     std::to_string(view.byteLength) + " bytes";
            return false;
        }
    }
    span->data = buffer.data() + view.byteOffset + a.byteOffset;
    span->stride = stride;
    span->count = a.count;
    span->components = components;
    span->componentType = a.componentType;
    span->componentBytes = static_cast<std::size_t>(componentBytes);
    span->normalized = a.normalized;
    return true;
}

// Prefers the bytes KeepImage stored and otherwise goes to the image's buffer view, whose range is
// checked here. data points into the model, so it is valid only while the model stays unchanged.
bool GltfImageBytes(const tinygltf::Model& model, int index, const unsigned char** data,
                    std::size_t* size, std::string* error)
{
    const std::string name = "image " + std::to_string(index);
    if (index < 0 || static_cast<std::size_t>(index) >= model.images.size()) {
        *error = name + " does not exist";
        return false;
    }
    const tinygltf::Image& image = model.images[static_cast<std::size_t>(index)];
    if (!image.image.empty()) {
        *data = image.image.data();
        *size = image.image.size();
        return true;
    }
    if (image.bufferView < 0) {
        *error = name + (image.uri.empty() ? " holds no bytes" : " is a file of its own");
        return false;
    }
    if (static_cast<std::size_t>(image.bufferView) >= model.bufferViews.size()) {
        *error = name + " names buffer view " + std::to_string(image.bufferView) +
                 ", which does not exist";
        return false;
    }
    const tinygltf::BufferView& view =
        model.bufferViews[static_cast<std::size_t>(image.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size() ||
        !Fits(view.byteOffset, view.byteLength,
              model.buffers[static_cast<std::size_t>(view.buffer)].data.size())) {
        *error = name + ": buffer view " + std::to_string(image.bufferView) +
                 " reaches past the end of its buffer";
        return false;
    }
    *data = model.buffers[static_cast<std::size_t>(view.buffer)].data.data() + view.byteOffset;
    *size = view.byteLength;
    return true;
}

namespace {

// Copies instead of casting the pointer, since an address in a byte buffer need not be aligned for
// T.
template <typename T> T ComponentAt(const unsigned char* at)
{
    T v;
    std::memcpy(&v, at, sizeof v); // glTF data is little-endian, as are the targets we build for
    return v;
}

} // namespace

// Component c of element i ends up at i * components + c, whatever the stride. A failed check of
// the accessor leaves values as it was; a component that is not finite leaves those read before
// it.
bool ReadAccessorFloats(const tinygltf::Model& model, int index, int components,
                        bool normalizedIntegers, std::vector<float>* values, std::string* error)
{
    AccessorSpan span;
    if (!AccessorData(model, index, &span, error))
        return false;
    const std::string name = "accessor " + std::to_string(index);
    if (span.components != components) {
        *error = name + " holds " + std::to_string(span.components) + " values per element where " +
                 std::to_string(components) + " are needed";
        return false;
    }
    const bool isFloat = span.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
    // Integers count only if the caller allows them and the accessor is marked normalized; 32-bit
    // ones do not qualify.
    const bool isNormalized = normalizedIntegers && span.normalized &&
                              (span.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
                               span.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                               span.componentType == TINYGLTF_COMPONENT_TYPE_SHORT ||
                               span.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    if (!isFloat && !isNormalized) {
        *error = name + " is not of floats" +
                 (normalizedIntegers ? " or normalized integers" : std::string());
        return false;
    }
    values->clear();
    values->reserve(span.count * static_cast<std::size_t>(components));
    for (std::size_t i = 0; i < span.count; ++i) {
        const unsigned char* element = span.data + i * span.stride;
        for (int c = 0; c < components; ++c) {
            const unsigned char* at = element + static_cast<std::size_t>(c) * span.componentBytes;
            float v = 0.0f;
            switch (span.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                v = ComponentAt<float>(at);
                break;
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                // The signed range has one more value below 0: -128 / 127 is about -1.008, which
                // fmax raises to -1, so -128 and -127 read the same.
                v = std::fmax(static_cast<float>(ComponentAt<std::int8_t>(at)) / 127.0f, -1.0f);
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                v = static_cast<float>(ComponentAt<std::uint8_t>(at)) / 255.0f;
                break;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
                v = std::fmax(static_cast<float>(ComponentAt<std::int16_t>(at)) / 32767.0f, -1.0f);
                break;
            // Only unsigned shorts get here, as the type test above turned away the types without
            // a case.
            default:
                v = static_cast<float>(ComponentAt<std::uint16_t>(at)) / 65535.0f;
                break;
            }
            if (!std::isfinite(v)) {
                *error = name + ": element " + std::to_string(i) + " is not a finite number";
                return false;
            }
            values->push_back(v);
        }
    }
    return true;
}

GltfMatrix GltfIdentity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Row r of column c is at c * 4 + r, and the product applies b first, then a. Translations along x
// by 1 and 2 give m[12] = 1 * 2 + 1 * 1 = 3.
GltfMatrix GltfMultiply(const GltfMatrix& a, const GltfMatrix& b)
{
    GltfMatrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum +=
                    a[static_cast<std::size_t>(k * 4 + r)] * b[static_cast<std::size_t>(c * 4 + k)];
            m[static_cast<std::size_t>(c * 4 + r)] = sum;
        }
    return m;
}

// Scale acts first, then rotation, then translation. r is in the order x, y, z, w and must have
// unit length, as it is not normalized here. With z = w = sqrt(0.5) and s[0] = 2 the first column
// is (0, 2, 0): the x axis turned onto y and doubled.
GltfMatrix GltfTrs(const std::array<double, 3>& t, const std::array<double, 4>& r,
                   const std::array<double, 3>& s)
{
    const double x = r[0], y = r[1], z = r[2], w = r[3];
    // Columns of the rotation, each scaled by its axis' scale.
    return {(1 - 2 * (y * y + z * z)) * s[0],
            2 * (x * y + z * w) * s[0],
            2 * (x * z - y * w) * s[0],
            0,
            2 * (x * y - z * w) * s[1],
            (1 - 2 * (x * x + z * z)) * s[1],
            2 * (y * z + x * w) * s[1],
            0,
            2 * (x * z + y * w) * s[2],
            2 * (y * z - x * w) * s[2],
            (1 - 2 * (x * x + y * y)) * s[2],
            0,
            t[0],
            t[1],
            t[2],
            1};
}

// tinygltf leaves an absent property as an empty vector, so a part that was not given keeps its
// default.
GltfTrsParts GltfNodeTrs(const tinygltf::Node& node)
{
    GltfTrsParts parts;
    if (node.translation.size() == 3)
        parts.translation = {node.translation[0], node.translation[1], node.translation[2]};
    if (node.rotation.size() == 4)
        parts.rotation = {node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]};
    if (node.scale.size() == 3)
        parts.scale = {node.scale[0], node.scale[1], node.scale[2]};
    return parts;
}

GltfMatrix GltfNodeMatrix(const tinygltf::Node& node)
{
    // A full matrix wins over the separate parts; its numbers are already column by column, so
    // they are copied in order.
    if (node.matrix.size() == 16) {
        GltfMatrix m;
        for (std::size_t i = 0; i < 16; ++i)
            m[i] = node.matrix[i];
        return m;
    }
    const GltfTrsParts parts = GltfNodeTrs(node);
    return GltfTrs(parts.translation, parts.rotation, parts.scale);
}

// The first pass inverts the child lists, leaving -1 for a root; the second rules out cycles, so
// that a caller can follow the parents up to -1 without a guard. Use parents only when this
// returns true.
bool GltfNodeParents(const tinygltf::Model& model, std::vector<int>* parents, std::string* error)
{
    const std::size_t count = model.nodes.size();
    parents->assign(count, -1);
    for (std::size_t n = 0; n < count; ++n)
        for (int child : model.nodes[n].children) {
            if (child < 0 || static_cast<std::size_t>(child) >= count) {
                *error = "node " + std::to_string(n) + " has a child " + std::to_string(child) +
                         " that does not exist";
                return false;
            }
            // Also catches a child listed twice by the same node.
            if ((*parents)[static_cast<std::size_t>(child)] != -1) {
                *error = "node " + std::to_string(child) + " has more than one parent";
                return false;
            }
            (*parents)[static_cast<std::size_t>(child)] = static_cast<int>(n);
        }
    // With one parent each, a cycle is a walk up that comes back to where
    // it went through: each node is walked once, so the check is linear.
    enum : unsigned char { kUnseen, kOnWalk, kDone };
    std::vector<unsigned char> state(count, kUnseen);
    std::vector<std::size_t> walk;
    for (std::size_t n = 0; n < count; ++n) {
        std::size_t at = n;
        // Climbs until it meets a root, a node finished on an earlier walk, or one marked on this
        // walk.
        while (state[at] == kUnseen) {
            state[at] = kOnWalk;
            walk.push_back(at);
            if ((*parents)[at] == -1)
                break;
            at = static_cast<std::size_t>((*parents)[at]);
        }
        // A root just reached is kOnWalk too, and only its missing parent tells it from a cycle.
        // With parents[1] = 2 and parents[2] = 1, the walk from 1 passes 2 and meets 1 again. A
        // node that is its own child is caught the same way.
        if (state[at] == kOnWalk && (*parents)[at] != -1) {
            *error = "the nodes' children form a cycle through node " + std::to_string(at);
            return false;
        }
        // Left as kOnWalk, these nodes would look like a cycle to the next walk that reached them.
        for (std::size_t w : walk)
            state[w] = kDone;
        walk.clear();
    }
    return true;
}
