// Vantor's screen-space text: FreeType renders each character 0 to 127 of a font at 48 pixels
// into a glyph bitmap once, at load; the UI pass draws the text records (Vantor::textInstances,
// one per UI text entity, kept by the user interface) through the "freetypefont" program in each
// game-view camera's UI projection and view.
//
// Fonts are held under the path text they were loaded from, unchanged: Vantor::GenerateFonts
// makes that text from the folder ("\" turned into "/") and the file name, so the fonts of
// "Assets/FreeTypeFont/" are held under the same paths the resource registry gives their font
// resources ("Assets/FreeTypeFont/DejaVuSans.ttf"), which is what the user interface names.
//
// A font file that is missing or cannot be read is skipped with its message; a text whose font
// is not held draws nothing (reported once per font name). Bytes 128 to 255 and characters the
// font has no glyph for are neither drawn nor advance the pen. A line feed starts a new line at
// the text's own x, lower by the line-feed glyph's advance plus the line spacing.
//
// Drawing batches the glyph quads: each font also keeps its glyphs in one array texture (one
// layer per character), and the UI pass writes the quads of consecutive records in the same font
// into one vertex buffer (colour per quad) drawn with one call. The picture is the one of
// drawing every glyph quad on its own with its glyph's texture, pixel for pixel, in the same
// order.
//
// The glyph textures and buffers are GL objects: Vantor::RendererShutdown releases them (through
// TextRenderer::Shutdown) while the context still exists; the destructor at process exit makes
// no GL call. Everything here runs on the main thread, which owns the context.
#pragma once
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/Math.h"
#include "core/Types.h"

namespace Vantor {

class ShaderLibrary;

// One character of a font.
struct Glyph {
  u32 texture = 0;      // GL_RED texture of the glyph bitmap
  f32 width = 0.0f;     // bitmap width in pixels
  f32 height = 0.0f;    // bitmap rows in pixels
  f32 bearingX = 0.0f;  // bitmap's left offset from the pen, pixels
  f32 bearingY = 0.0f;  // bitmap's top offset above the baseline, pixels
  u32 advance = 0;      // horizontal advance of the pen, 1/64 pixel
};

// A font's glyphs by character (0 to 127; a character the font could not render is absent).
using GlyphMap = std::map<i8, Glyph>;

// A font's glyphs by character code for drawing: null where the font has none.
using GlyphTable = std::array<const Glyph*, 128>;

// The table of `glyphs`.
GlyphTable MakeGlyphTable(const GlyphMap& glyphs);

// A font's glyphs as one array texture for batched drawing: the glyph of character c at the
// origin of layer c, the rest of each layer empty.
struct GlyphArray {
  u32 texture = 0;                  // GL_TEXTURE_2D_ARRAY, GL_R8, side x side x 128
  f32 side = 0.0f;                  // layer width and height: a power of two fitting every glyph
  std::array<f32, 256> sizes = {};  // width and height in texels of each layer's glyph (0: none)
};

// The renderer's text record of one UI text entity, kept in Vantor::textInstances.
struct TextInstance {
  u8 active = 1;                                          // 0: not drawn
  std::string text;                                       // 8-bit characters; "\n" breaks lines
  Core::Math::Vec3 position = {0.0f, 0.0f, 0.0f};         // pen start in UI units (100 pixels each)
  Core::Math::Vec3 scale = {1.0f, 1.0f, 1.0f};            // x and y scale of the 48-pixel glyphs
  Color4 color = {1.0f, 1.0f, 1.0f, 1.0f};                // text colour, alpha included
  std::string fontName;                                   // key of the font in TextRenderer::fonts
  f32 lineSpacing = 0.0f;                                 // added below each line feed, UI units
};

// The one text renderer, Vantor::textRenderer.
class TextRenderer {
public:
  TextRenderer() = default;
  // Frees the FreeType library when Shutdown did not run; no GL call.
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Keeps `shaderLibrary`, takes the "freetypefont" program and makes it current, starts
  // FreeType ("ERROR::FREETYPE: Could not init FreeType Library" and nothing more on failure),
  // then makes the vertex array and buffer and keeps the uniform locations.
  // Called by Vantor::RendererInit with the context current; a previous start is shut down first.
  void Init(ShaderLibrary& shaderLibrary);
  // Loads the font file at `path` under the key `path` as given (the file is opened with every
  // "\" turned into "/"): a glyph texture per character and the font's glyph array. A key held
  // already is not loaded again. A missing file logs
  // "ERROR::FREETYPE: Failed to load font_name", a file FreeType cannot open "ERROR::FREETYPE:
  // Failed to load font", a character it cannot render "ERROR::FREETYTPE: Failed to load Glyph".
  void LoadFont(const std::string& path);
  // Whether glyphs are held under `key`.
  bool HasFont(const std::string& key) const;
  // Draws `text` with its pen starting at `position`, glyphs scaled by `scale` x 0.01 per pixel,
  // in `color`, with the font held under `fontKey`, each line feed lowering the pen by the
  // line-feed glyph's advance plus `lineSpacing`. The caller has set "projection" and "view".
  // Nothing is drawn for an empty key or a font not held (a non-empty one logged once).
  void DrawText(const std::string& text, const Core::Math::Vec3& position, const Core::Math::Vec3& scale,
                const Color4& color, const std::string& fontKey, f32 lineSpacing);
  // Deletes the buffers and every glyph texture, stops FreeType and forgets every font. Called by
  // Vantor::RendererShutdown while the context is current; safe to call again.
  void Shutdown();
  // Shutdown without GL calls, for a renderer whose context is gone: the GL names are dropped.
  void Forget();

  u32 program = 0;                           // GL id of "freetypefont"
  ShaderLibrary* library = nullptr;          // whose current-program value the text shares
  FT_Library freeType = nullptr;             // null before Init and when FreeType did not start
  std::map<std::string, GlyphMap> fonts;     // font key -> its glyphs
  std::map<std::string, GlyphArray> glyphArrays;  // font key -> its glyphs' array texture
  u32 vao = 0;                               // vertex array: 0 position, 1 uv, 2 layer, 3 colour
  u32 vbo = 0;                               // vertex buffer of the quads of one draw
  i64 bufferBytes = 0;                       // storage size of vbo
  std::vector<f32> vertices;                 // quads of the next draw, 10 floats a vertex; only grows
  std::size_t vertexFloats = 0;              // floats of vertices the next draw takes
  i32 projectionLocation = -1;               // "projection" of "freetypefont"
  i32 viewLocation = -1;                     // "view" of "freetypefont"
  i32 glyphSizesLocation = -1;               // "glyphSizes" of "freetypefont"
  i32 glyphArraySideLocation = -1;           // "glyphArraySide" of "freetypefont"
  std::set<std::string> reportedMissingFonts;  // font keys a draw has reported as not held

private:
  // The glyphs of `fontKey` for drawing, or null (a non-empty key not held is reported once).
  const GlyphMap* FontForDrawing(const std::string& fontKey);
  // Appends the quads of one text in the font of `table` to `vertices`.
  void AppendText(const GlyphTable& table, const std::string& text, const Core::Math::Vec3& position,
                  const Core::Math::Vec3& scale, const Color4& color, f32 lineSpacing);
  // Draws `vertices` with the glyph array of `fontKey` in one call and empties them.
  void Flush(const std::string& fontKey);
  friend void DrawTextInstances(const Core::Math::Mat4x4& projection, const Core::Math::Mat4x4& view);
};

// Loads every file of `folder` (not its sub-folders) whose name does not contain ".meta" into
// Vantor::textRenderer, under the folder text with "\" turned into "/" (and a "/" added when it
// does not end in one) followed by the file name; logs "Generating all fonts..." first. A folder
// that does not exist loads nothing and logs nothing.
void GenerateFonts(const std::string& folder);

// Draws every active record of Vantor::textInstances, in table order, with Vantor::textRenderer:
// its program made current with "projection" and "view" set to the given column-major matrices
// (a camera's UI projection and UI view). The UI pass calls it once per camera.
void DrawTextInstances(const Core::Math::Mat4x4& projection, const Core::Math::Mat4x4& view);

}  // namespace Vantor
