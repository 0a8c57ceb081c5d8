// The ImGui layer without a window: a glyph for every icon code point of the editor's texts,
// icon fonts that are missing or are not the icon fonts (a warning, and the editor still
// frames), the theme set by slot name, and the key index of the engine's virtual keys.
#include "editor/EditorImGui.h"

#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "editor/Icons.h"
#include "tests/core/support/LogCapture.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor;

using EditorImGuiTest = EditorTest::HeadlessImGui;

TEST_F(EditorImGuiTest, EveryIconOfTheEditorHasAGlyphAtLeastThirteenPixelsWide) {
  ASSERT_TRUE(EditorImGui::Fonts().fontAwesome) << "scripts/install-deps.sh installs Font Awesome";
  ASSERT_TRUE(EditorImGui::Fonts().materialIcons);
  const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  EXPECT_EQ(font->FontSize, 13.0f);
  for (const u32 cp : Editor::Icons::kIconCodePoints) {
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(cp));
    ASSERT_NE(glyph, nullptr) << std::hex << "U+" << cp;
    EXPECT_GE(glyph->AdvanceX, 13.0f) << std::hex << "U+" << cp;
  }
  // A text that starts with a glyph measures the glyph, not a "?".
  float glyphWidth = 0.0f;
  float wordWidth = 0.0f;
  Frame([&] {
    glyphWidth = ImGui::CalcTextSize((std::string(Editor::Icons::Undo) + " Undo").c_str()).x;
    wordWidth = ImGui::CalcTextSize(" Undo").x;
  });
  EXPECT_GE(glyphWidth, 13.0f + wordWidth);
}

TEST_F(EditorImGuiTest, TheThemeIsSetBySlotName) {
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_PlotLines].x, 0.61f);
  EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_TabActive].x, 0.33f);
  EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_ModalWindowDimBg].w, 0.35f);
  EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].x, 0.25f);
  EXPECT_EQ(style.ItemSpacing.x, 6.0f);
  EXPECT_EQ(style.FramePadding.y, 4.0f);
  EXPECT_EQ(style.ScrollbarSize, 18.0f);
}

TEST_F(EditorImGuiTest, VirtualKeysIndexImGuisKeysByScancode) {
  EXPECT_EQ(EditorImGui::KeyIndex(0x53), SDL_SCANCODE_S);
  EXPECT_EQ(EditorImGui::KeyIndex(0x5A), SDL_SCANCODE_Z);
  EXPECT_EQ(EditorImGui::KeyIndex(0x2E), SDL_SCANCODE_DELETE);
  EXPECT_EQ(EditorImGui::KeyIndex(0), -1);
}

struct FontCase {
  const char* name;
  bool fontAwesomeMissing;  // else Material Icons is replaced by a text font
  const char* warning;      // a part of the expected warning
};

class MissingFontTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(MissingFontTest, TheEditorStillStartsAndWarns) {
  const FontCase& c = GetParam();
  const EditorImGui::IconFontFiles kept = EditorImGui::GetIconFontFiles();
  EditorImGui::IconFontFiles files = kept;
  if (c.fontAwesomeMissing) {
    files.fontAwesome = "/nonexistent/fa-solid-900.ttf";
  } else {
    files.materialIcons = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  }
  EditorImGui::SetIconFontFiles(files);
  Support::LogCapture log;
  TestSupport::AssetsFolder folder;
  EditorImGui::Init(nullptr);
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  EditorImGui::BeginFrame(800, 600);
  ImGui::Text("%s Undo", Editor::Icons::Undo);
  EditorImGui::EndFrame();
  EXPECT_EQ(EditorImGui::Fonts().fontAwesome, !c.fontAwesomeMissing);
  EXPECT_EQ(EditorImGui::Fonts().materialIcons, c.fontAwesomeMissing);
  bool warned = false;
  for (const std::string& line : log.Lines()) warned = warned || line.find(c.warning) != std::string::npos;
  EXPECT_TRUE(warned) << c.warning;
  EditorImGui::Shutdown();
  EditorImGui::SetIconFontFiles(kept);
}

const FontCase kFontCases[] = {
    {"FontAwesomeMissing", true, "Font Awesome 5 Free Solid is missing"},
    {"MaterialIconsIsATextFont", false, "is not the Material Icons font"},
};
INSTANTIATE_TEST_SUITE_P(Cases, MissingFontTest, ::testing::ValuesIn(kFontCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
