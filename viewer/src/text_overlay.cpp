/*
 * Draws one line of text over a frame from a single-row font texture and one batch of triangles.
 * CreateTextOverlay must succeed first, with a GL context current: it builds the program,
 * rasterises the glyphs into the texture and records the vertex layout in the vertex array.
 * DrawOverlayLine then rebuilds, uploads and draws the vertices on each call. Both rely on the
 * same vertex of eight floats: position in pixels, texture coordinates, colour.
 */
#include "text_overlay.h"

#include <algorithm>
#include <cstddef>

#include "font5x7.h"
#include "shaders.h"

namespace {

// The font texture holds the printable ASCII characters side by side, each
// in a cell of kGlyphAdvance x 8 pixels.
const int kFirstChar = 32;
// Codes 32 to 126, space to tilde; DrawOverlayLine shows other bytes as '?'.
const int kCharCount = 95;
const int kCellHeight = 8;

// Appends six vertices, 48 floats: two triangles that share the diagonal from (x0, y0) to (x1,
// y1).
void Quad(std::vector<float>& v, float x0, float y0, float x1, float y1, float u0, float v0,
          float u1, float v1, const float color[4])
{
    const float corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                 {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (const auto& c : corners) {
        v.insert(v.end(), c, c + 4);
        v.insert(v.end(), color, color + 4);
    }
}

} // namespace

bool CreateTextOverlay(TextOverlay& t, std::string& error)
{
    t.program = BuildProgram(kTextVertexShader, kTextFragmentShader, error);
    if (!t.program)
        return false;
    // The font is always on texture unit 0; GL keeps the value with the
    // program.
    glUseProgram(t.program.get());
    glUniform1i(glGetUniformLocation(t.program.get(), "uFont"), 0);
    glUseProgram(0);
    t.screenUniform = glGetUniformLocation(t.program.get(), "uScreen");
    const int texWidth = kCharCount * kGlyphAdvance;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(texWidth * kCellHeight), 0);
    for (int c = 0; c < kCharCount; ++c) {
        unsigned char rows[7];
        GlyphRows(static_cast<char>(kFirstChar + c), rows);
        // Bit 0x10 of a row is the leftmost column and 0x10 >> 4 = 0x01 the fifth. Pixels without
        // a bit keep the 0 the vector was filled with.
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                if (rows[row] & (0x10 >> col))
                    pixels[static_cast<std::size_t>(row * texWidth + c * kGlyphAdvance + col)] =
                        255;
    }
    t.texture = MakeTexture();
    glBindTexture(GL_TEXTURE_2D, t.texture.get());
    // Rows are packed without padding. Under GL's default alignment of 4, a width that is not a
    // multiple of 4 would skew the glyphs and make GL read past the end of the pixels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, texWidth, kCellHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                 pixels.data());
    // The default minifying filter needs mipmaps; with only level 0 uploaded, the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    t.vao = MakeVertexArray();
    glBindVertexArray(t.vao.get());
    t.vbo = MakeBuffer();
    // glVertexAttribPointer stores the buffer bound at that moment, so the binding comes first.
    // The buffer gets its storage later, in DrawOverlayLine, under the same name, so the layout
    // stays valid.
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo.get());
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

// Leaves depth testing, culling and blending off and the text program in use; BeginWorldDraw turns
// the first two on again for the next frame's world.
void DrawOverlayLine(TextOverlay& t, const std::string& text, int width, int height,
                     FrameCounts& counts)
{
    // Twice the font size from 360 lines up, smaller when the line would not
    // fit across the frame.
    const int fit = (width - 16) / std::max<int>(1, static_cast<int>(text.size()) * kGlyphAdvance);
    // A height of 1080 asks for scale 3, while 720 or less asks for 2. The outer max keeps the
    // scale at 1 even when fit is 0 or negative, so a line too long for a narrow frame runs off
    // its right edge.
    const int scale = std::max(1, std::min(std::max(2, height / 360), fit));
    const float s = static_cast<float>(scale);
    const float pad = 4.0f * s;
    const float band[4] = {0.05f, 0.06f, 0.08f, 0.62f};
    const float ink[4] = {0.96f, 0.96f, 0.92f, 1.0f};
    const float texWidth = static_cast<float>(kCharCount * kGlyphAdvance);
    t.vertices.clear();
    const float textWidth = static_cast<float>(text.size() * kGlyphAdvance) * s;
    // The band goes in first because triangles blend in order and the text must lie over it. Its
    // texture coordinates of -1 occur in no glyph quad.
    Quad(t.vertices, 0.0f, 0.0f, std::min(textWidth + 2.0f * pad, static_cast<float>(width)),
         kGlyphHeight * s + 2.0f * pad, -1.0f, -1.0f, -1.0f, -1.0f, band);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The unsigned cast keeps bytes above 127 from turning negative. 'A' gives 65 - 32 = 33;
        // byte 0xE9 gives 201, out of range, and becomes '?'. A multi-byte UTF-8 character
        // therefore shows one '?' per byte.
        int c = static_cast<unsigned char>(text[i]) - kFirstChar;
        if (c < 0 || c >= kCharCount)
            c = '?' - kFirstChar;
        const float x = pad + static_cast<float>(i * kGlyphAdvance) * s;
        const float u0 = static_cast<float>(c * kGlyphAdvance) / texWidth;
        const float u1 = static_cast<float>(c * kGlyphAdvance + kGlyphWidth) / texWidth;
        Quad(t.vertices, x, pad, x + kGlyphWidth * s, pad + kGlyphHeight * s, u0, 0.0f, u1,
             static_cast<float>(kGlyphHeight) / kCellHeight, ink);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(t.program.get());
    const float screen[2] = {static_cast<float>(width), static_cast<float>(height)};
    glUniform2fv(t.screenUniform, 1, screen);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.texture.get());
    glBindVertexArray(t.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(t.vertices.size() * sizeof(float)),
                 t.vertices.data(), GL_STREAM_DRAW);
    // Three characters make four quads with the band: 192 floats, 24 vertices, 8 faces.
    const GLsizei vertexCount = static_cast<GLsizei>(t.vertices.size() / 8);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    counts.vertices += static_cast<unsigned long>(vertexCount);
    counts.faces += static_cast<unsigned long>(vertexCount / 3);
    counts.drawCalls += 1;
}
