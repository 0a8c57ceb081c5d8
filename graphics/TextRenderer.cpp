// The text renderer: font loading through FreeType, glyph textures, and drawing texts as glyph
// quads.
#include "graphics/TextRenderer.h"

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
constexpr i32 kFloatsPerVertex = 5;   // x, y, z, u, v
constexpr i32 kQuadVertices = 6;
constexpr f32 kUnitsPerPixel = 0.01f;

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
  glBufferData(GL_ARRAY_BUFFER, sizeof(f32) * kFloatsPerVertex * kQuadVertices, nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kFloatsPerVertex * sizeof(f32), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kFloatsPerVertex * sizeof(f32),
                        reinterpret_cast<const void*>(3 * sizeof(f32)));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);

  projectionLocation = program != 0 ? glGetUniformLocation(program, "projection") : -1;
  viewLocation = program != 0 ? glGetUniformLocation(program, "view") : -1;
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

  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  GlyphMap glyphs;
  std::vector<u8> pixels;
  for (i32 c = 0; c < kCharacterCount; ++c) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) {
      Core::Log::App()->warn("ERROR::FREETYTPE: Failed to load Glyph");
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A bitmap no texture can hold (an unknown pixel kind, larger than GL allows) is a glyph
    // that cannot be rendered.
    if (static_cast<i64>(bitmap.width) > maxSide || static_cast<i64>(bitmap.rows) > maxSide ||
        !TightGlyphPixels(bitmap, pixels)) {
      Core::Log::App()->warn("ERROR::FREETYTPE: Failed to load Glyph");
      continue;
    }
    Glyph glyph;
    glyph.texture = MakeGlyphTexture(pixels, bitmap.width, bitmap.rows);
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
  fonts[path] = std::move(glyphs);
}

bool TextRenderer::HasFont(const std::string& key) const { return fonts.count(key) != 0; }

void TextRenderer::DrawText(const std::string& text, const Core::Math::Vec3& position,
                            const Core::Math::Vec3& scale, const Color4& color, const std::string& fontKey,
                            f32 lineSpacing) {
  if (fontKey.empty()) return;
  const auto font = fonts.find(fontKey);
  if (font == fonts.end()) {
    if (reportedMissingFonts.insert(fontKey).second) {
      Core::Log::App()->warn("Text in font {0} is not drawn: the font is not loaded", fontKey);
    }
    return;
  }
  if (library == nullptr || vao == 0) return;
  const GlyphMap& glyphs = font->second;

  library->UseProgramId(program);
  library->SetVec4(library->UniformLocation("textColor"), color);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);

  const f32 sx = scale.x * kUnitsPerPixel;
  const f32 sy = scale.y * kUnitsPerPixel;
  f32 penX = position.x;
  f32 penY = position.y;
  const f32 z = position.z;
  for (const char ch : text) {
    const auto found = glyphs.find(static_cast<i8>(ch));
    if (ch == '\n') {
      const u32 advance = found != glyphs.end() ? found->second.advance : 0;
      penY -= static_cast<f32>(advance / 64) * sy + lineSpacing;
      penX = position.x;
      continue;
    }
    // A character without a glyph (bytes 128 to 255, characters the font could not render)
    // neither draws nor moves the pen.
    if (found == glyphs.end()) continue;
    const Glyph& g = found->second;
    const f32 x = penX + g.bearingX * sx;
    const f32 y = penY - (g.height - g.bearingY) * sy;
    const f32 w = g.width * sx;
    const f32 h = g.height * sy;
    const f32 quad[kQuadVertices][kFloatsPerVertex] = {
        {x, y + h, z, 0.0f, 0.0f},     {x, y, z, 0.0f, 1.0f},     {x + w, y, z, 1.0f, 1.0f},
        {x, y + h, z, 0.0f, 0.0f},     {x + w, y, z, 1.0f, 1.0f}, {x + w, y + h, z, 1.0f, 0.0f},
    };
    glBindTexture(GL_TEXTURE_2D, g.texture);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad);
    glDrawArrays(GL_TRIANGLES, 0, kQuadVertices);
    penX += static_cast<f32>(g.advance / 64) * sx;
  }

  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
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
  Forget();
}

void TextRenderer::Forget() {
  vbo = 0;
  vao = 0;
  if (freeType != nullptr) FT_Done_FreeType(freeType);
  freeType = nullptr;
  fonts.clear();
  reportedMissingFonts.clear();
  program = 0;
  library = nullptr;
  projectionLocation = -1;
  viewLocation = -1;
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
  if (renderer.library == nullptr) return;
  renderer.library->UseProgramId(renderer.program);
  renderer.library->SetMat4(renderer.projectionLocation, projection.m);
  renderer.library->SetMat4(renderer.viewLocation, view.m);
  for (const auto& [id, instance] : textInstances) {
    (void)id;
    if (instance.active == 0) continue;
    renderer.DrawText(instance.text, instance.position, instance.scale, instance.color, instance.fontName,
                      instance.lineSpacing);
  }
}

}  // namespace Vantor
