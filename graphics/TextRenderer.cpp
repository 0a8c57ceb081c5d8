// The text renderer: font loading through FreeType, glyph textures, and drawing texts as glyph
// quads.
#include "graphics/TextRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <GL/glew.h>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "graphics/RendererState.h"
#include "graphics/ShaderLibrary.h"

namespace Vantor {
namespace {

namespace fs = std::filesystem;

constexpr u32 kPixelSize = 48;        // face height every font is rendered at
constexpr i32 kCharacterCount = 128;  // characters 0 to 127
constexpr i32 kFloatsPerVertex = 10;  // x, y, z, u, v, layer, r, g, b, a
constexpr i32 kQuadVertices = 6;
constexpr f32 kUnitsPerPixel = 0.01f;
// Largest glyph bitmap side taken (a 48-pixel face needs about 60); a larger one is a glyph
// that cannot be rendered, so that no font can make a glyph array of absurd size.
constexpr u32 kMaxGlyphSide = 512;

// The glyph bitmap FreeType rendered, as tight rows of one byte per pixel (top row first, as
// the quad's texture coordinates expect). False for a bitmap kind a font texture cannot hold.
bool TightGlyphPixels(const FT_Bitmap& bitmap, std::vector<u8>& pixels) {
  const u32 width = bitmap.width;
  const u32 rows = bitmap.rows;
  pixels.assign(static_cast<std::size_t>(width) * rows, 0);
  if (width == 0 || rows == 0) return true;
  if (bitmap.buffer == nullptr) return false;
  const i32 pitch = bitmap.pitch;
  const u32 stride = static_cast<u32>(std::abs(pitch));
  for (u32 row = 0; row < rows; ++row) {
    // A negative pitch stores the rows bottom first.
    const u32 sourceRow = pitch >= 0 ? row : rows - 1 - row;
    const u8* source = bitmap.buffer + static_cast<std::size_t>(sourceRow) * stride;
    u8* target = pixels.data() + static_cast<std::size_t>(row) * width;
    switch (bitmap.pixel_mode) {
      case FT_PIXEL_MODE_GRAY:
        if (stride < width) return false;
        for (u32 x = 0; x < width; ++x) target[x] = source[x];
        break;
      case FT_PIXEL_MODE_MONO:
        if (stride * 8 < width) return false;
        for (u32 x = 0; x < width; ++x) target[x] = (source[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
        break;
      default:
        return false;
    }
  }
  return true;
}

// A GL_RED texture of `pixels` (width x rows) on unit 0, clamped and linearly filtered.
u32 MakeGlyphTexture(const std::vector<u8>& pixels, u32 width, u32 rows) {
  u32 texture = 0;
  glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, static_cast<GLsizei>(width), static_cast<GLsizei>(rows), 0, GL_RED,
               GL_UNSIGNED_BYTE, pixels.empty() ? nullptr : pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return texture;
}

// The glyph array of a font: each glyph's pixels (tight rows, top first) at the origin of the
// layer of its character.
GlyphArray MakeGlyphArray(const GlyphMap& glyphs, const std::map<i8, std::vector<u8>>& pixels) {
  GlyphArray array;
  u32 largest = 1;
  for (const auto& [c, g] : glyphs) {
    (void)c;
    largest = std::max({largest, static_cast<u32>(g.width), static_cast<u32>(g.height)});
  }
  u32 side = 1;
  while (side < largest) side *= 2;
  array.side = static_cast<f32>(side);
  glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &array.texture);
  glTextureStorage3D(array.texture, 1, GL_R8, static_cast<GLsizei>(side), static_cast<GLsizei>(side), kCharacterCount);
  glClearTexImage(array.texture, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glTextureParameteri(array.texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(array.texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTextureParameteri(array.texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(array.texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (const auto& [c, g] : glyphs) {
    const std::size_t layer = static_cast<std::size_t>(c);
    array.sizes[2 * layer] = g.width;
    array.sizes[2 * layer + 1] = g.height;
    const std::vector<u8>& bitmap = pixels.at(c);
    if (bitmap.empty()) continue;
    glTextureSubImage3D(array.texture, 0, 0, 0, static_cast<GLint>(layer), static_cast<GLsizei>(g.width),
                        static_cast<GLsizei>(g.height), 1, GL_RED, GL_UNSIGNED_BYTE, bitmap.data());
  }
  return array;
}

void DeleteGlyphTextures(GlyphMap& glyphs) {
  for (auto& [character, glyph] : glyphs) {
    (void)character;
    if (glyph.texture != 0) glDeleteTextures(1, &glyph.texture);
    glyph.texture = 0;
  }
}

}  // namespace

TextRenderer::~TextRenderer() {
  // The GL objects went with the renderer's shutdown (or with the context); only FreeType is left.
  if (freeType != nullptr) FT_Done_FreeType(freeType);
  freeType = nullptr;
}

void TextRenderer::Init(ShaderLibrary& shaderLibrary) {
  if (library != nullptr || freeType != nullptr || vao != 0) Shutdown();
  library = &shaderLibrary;
  program = shaderLibrary.GetProgram("freetypefont");
  shaderLibrary.UseProgramId(program);

  if (FT_Init_FreeType(&freeType) != 0) {
    freeType = nullptr;
    Core::Log::App()->warn("ERROR::FREETYPE: Could not init FreeType Library");
    return;
  }

  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  bufferBytes = static_cast<i64>(sizeof(f32)) * kFloatsPerVertex * kQuadVertices;
  glBufferData(GL_ARRAY_BUFFER, bufferBytes, nullptr, GL_STREAM_DRAW);
  constexpr GLsizei kStride = kFloatsPerVertex * sizeof(f32);
  const auto offset = [](std::size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(f32)); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, offset(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, offset(3));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, kStride, offset(5));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, kStride, offset(6));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);

  const auto location = [this](const char* name) { return program != 0 ? glGetUniformLocation(program, name) : -1; };
  projectionLocation = location("projection");
  viewLocation = location("view");
  glyphSizesLocation = location("glyphSizes");
  glyphArraySideLocation = location("glyphArraySide");
}

void TextRenderer::LoadFont(const std::string& path) {
  if (fonts.count(path) != 0) return;
  // The key stays as given; the file is looked for, and opened, at its "/" form.
  const std::string file = Core::NormalizePath(path);
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(file), ec)) {
    Core::Log::App()->error("ERROR::FREETYPE: Failed to load font_name");
    return;
  }
  FT_Face face = nullptr;
  if (freeType == nullptr || FT_New_Face(freeType, file.c_str(), 0, &face) != 0) {
    Core::Log::App()->warn("ERROR::FREETYPE: Failed to load font");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, kPixelSize);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  GlyphMap glyphs;
  std::map<i8, std::vector<u8>> pixels;
  for (i32 c = 0; c < kCharacterCount; ++c) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) {
      Core::Log::App()->warn("ERROR::FREETYTPE: Failed to load Glyph");
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A bitmap no glyph texture can hold (an unknown pixel kind, too large) is a glyph that
    // cannot be rendered.
    std::vector<u8>& tight = pixels[static_cast<i8>(c)];
    if (bitmap.width > kMaxGlyphSide || bitmap.rows > kMaxGlyphSide || !TightGlyphPixels(bitmap, tight)) {
      pixels.erase(static_cast<i8>(c));
      Core::Log::App()->warn("ERROR::FREETYTPE: Failed to load Glyph");
      continue;
    }
    Glyph glyph;
    glyph.texture = MakeGlyphTexture(tight, bitmap.width, bitmap.rows);
    glyph.width = static_cast<f32>(bitmap.width);
    glyph.height = static_cast<f32>(bitmap.rows);
    glyph.bearingX = static_cast<f32>(slot->bitmap_left);
    glyph.bearingY = static_cast<f32>(slot->bitmap_top);
    glyph.advance = static_cast<u32>(slot->advance.x);
    glyphs.emplace(static_cast<i8>(c), glyph);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  FT_Done_Face(face);

  reportedMissingFonts.erase(path);
  glyphArrays[path] = MakeGlyphArray(glyphs, pixels);
  fonts[path] = std::move(glyphs);
}

bool TextRenderer::HasFont(const std::string& key) const { return fonts.count(key) != 0; }

const GlyphMap* TextRenderer::FontForDrawing(const std::string& fontKey) {
  if (fontKey.empty()) return nullptr;
  const auto font = fonts.find(fontKey);
  if (font != fonts.end()) return &font->second;
  if (reportedMissingFonts.insert(fontKey).second) {
    Core::Log::App()->warn("Text in font {0} is not drawn: the font is not loaded", fontKey);
  }
  return nullptr;
}

GlyphTable MakeGlyphTable(const GlyphMap& glyphs) {
  GlyphTable table{};
  for (const auto& [c, g] : glyphs) {
    if (c >= 0) table[static_cast<std::size_t>(c)] = &g;
  }
  return table;
}

void TextRenderer::AppendText(const GlyphTable& table, const std::string& text, const Core::Math::Vec3& position,
                              const Core::Math::Vec3& scale, const Color4& color, f32 lineSpacing) {
  const f32 sx = scale.x * kUnitsPerPixel;
  const f32 sy = scale.y * kUnitsPerPixel;
  f32 penX = position.x;
  f32 penY = position.y;
  const f32 z = position.z;
  // The buffer only grows: its floats are overwritten, never cleared.
  std::size_t used = vertexFloats;
  const std::size_t most = used + text.size() * kQuadVertices * kFloatsPerVertex;
  if (vertices.size() < most) vertices.resize(most);
  for (const char ch : text) {
    // Bytes 128 to 255 are negative characters: no font has a glyph for them.
    const Glyph* g = ch >= 0 ? table[static_cast<std::size_t>(ch)] : nullptr;
    if (ch == '\n') {
      const u32 advance = g != nullptr ? g->advance : 0;
      penY -= static_cast<f32>(advance / 64) * sy + lineSpacing;
      penX = position.x;
      continue;
    }
    // A character without a glyph (bytes 128 to 255, characters the font could not render)
    // neither draws nor moves the pen.
    if (g == nullptr) continue;
    // A glyph without a bitmap (the space) covers no pixel: only the pen moves.
    if (g->width > 0.0f && g->height > 0.0f) {
      const f32 x = penX + g->bearingX * sx;
      const f32 y = penY - (g->height - g->bearingY) * sy;
      const f32 w = g->width * sx;
      const f32 h = g->height * sy;
      const f32 layer = static_cast<f32>(ch);
      // Two triangles: top left, bottom left, bottom right; top left, bottom right, top right.
      const f32 corners[kQuadVertices][4] = {{x, y + h, 0.0f, 0.0f}, {x, y, 0.0f, 1.0f},     {x + w, y, 1.0f, 1.0f},
                                             {x, y + h, 0.0f, 0.0f}, {x + w, y, 1.0f, 1.0f}, {x + w, y + h, 1.0f, 0.0f}};
      f32* out = vertices.data() + used;
      for (const auto& k : corners) {
        const f32 vertex[kFloatsPerVertex] = {k[0], k[1], z, k[2], k[3], layer, color.r, color.g, color.b, color.a};
        out = std::copy(std::begin(vertex), std::end(vertex), out);
      }
      used += kQuadVertices * kFloatsPerVertex;
    }
    penX += static_cast<f32>(g->advance / 64) * sx;
  }
  vertexFloats = used;
}

void TextRenderer::Flush(const std::string& fontKey) {
  if (vertexFloats == 0) return;
  const auto array = glyphArrays.find(fontKey);
  if (array != glyphArrays.end()) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const i64 bytes = static_cast<i64>(vertexFloats * sizeof(f32));
    // New storage for every draw, so that writing never waits for the previous draw.
    bufferBytes = std::max(bufferBytes, bytes);
    glBufferData(GL_ARRAY_BUFFER, bufferBytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
    if (glyphSizesLocation >= 0) glUniform2fv(glyphSizesLocation, kCharacterCount, array->second.sizes.data());
    if (glyphArraySideLocation >= 0) glUniform1f(glyphArraySideLocation, array->second.side);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array->second.texture);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertexFloats / kFloatsPerVertex));
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
  }
  vertexFloats = 0;
}

void TextRenderer::DrawText(const std::string& text, const Core::Math::Vec3& position,
                            const Core::Math::Vec3& scale, const Color4& color, const std::string& fontKey,
                            f32 lineSpacing) {
  const GlyphMap* glyphs = FontForDrawing(fontKey);
  // Without its program (a shader that did not build) or its buffers (FreeType did not start)
  // nothing can be drawn.
  if (glyphs == nullptr || library == nullptr || program == 0 || vao == 0) return;
  library->UseProgramId(program);
  AppendText(MakeGlyphTable(*glyphs), text, position, scale, color, lineSpacing);
  Flush(fontKey);
}

void TextRenderer::Shutdown() {
  if (vao != 0 || vbo != 0) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    if (vbo != 0) glDeleteBuffers(1, &vbo);
    if (vao != 0) glDeleteVertexArrays(1, &vao);
  }
  for (auto& [key, glyphs] : fonts) {
    (void)key;
    DeleteGlyphTextures(glyphs);
  }
  for (auto& [key, array] : glyphArrays) {
    (void)key;
    if (array.texture != 0) glDeleteTextures(1, &array.texture);
  }
  Forget();
}

void TextRenderer::Forget() {
  vbo = 0;
  vao = 0;
  bufferBytes = 0;
  vertices = {};
  vertexFloats = 0;
  if (freeType != nullptr) FT_Done_FreeType(freeType);
  freeType = nullptr;
  fonts.clear();
  glyphArrays.clear();
  reportedMissingFonts.clear();
  program = 0;
  library = nullptr;
  projectionLocation = -1;
  viewLocation = -1;
  glyphSizesLocation = -1;
  glyphArraySideLocation = -1;
}

void GenerateFonts(const std::string& folder) {
  std::string prefix = Core::NormalizePath(folder);
  std::error_code ec;
  if (prefix.empty() || !fs::is_directory(fs::path(prefix), ec)) return;
  Core::Log::App()->info("Generating all fonts...");
  if (prefix.back() != '/') prefix += '/';
  Core::ForEachFileInFolder(prefix, [&](const fs::path& entry) {
    const std::string name = Core::GetFileNameString(entry);
    if (name.find(".meta") != std::string::npos) return;
    textRenderer.LoadFont(prefix + name);
  });
}

void DrawTextInstances(const Core::Math::Mat4x4& projection, const Core::Math::Mat4x4& view) {
  TextRenderer& renderer = textRenderer;
  if (renderer.library == nullptr || renderer.program == 0 || renderer.vao == 0) return;
  renderer.library->UseProgramId(renderer.program);
  renderer.library->SetMat4(renderer.projectionLocation, projection.m);
  renderer.library->SetMat4(renderer.viewLocation, view.m);
  // Consecutive records in one font are drawn with one call, in table order.
  const std::string* runFont = nullptr;
  GlyphTable runGlyphs{};
  for (const auto& [id, instance] : textInstances) {
    (void)id;
    if (instance.active == 0) continue;
    if (runFont == nullptr || instance.fontName != *runFont) {
      const GlyphMap* glyphs = renderer.FontForDrawing(instance.fontName);
      if (glyphs == nullptr) continue;
      if (runFont != nullptr) renderer.Flush(*runFont);
      runFont = &instance.fontName;
      runGlyphs = MakeGlyphTable(*glyphs);
    }
    renderer.AppendText(runGlyphs, instance.text, instance.position, instance.scale, instance.color,
                        instance.lineSpacing);
  }
  if (runFont != nullptr) renderer.Flush(*runFont);
}

}  // namespace Vantor
