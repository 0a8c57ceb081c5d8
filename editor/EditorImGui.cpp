// The ImGui layer: context, theme, fonts, back-ends, "imgui.ini" and the frame's host window.
#include "editor/EditorImGui.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <GL/glew.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_internal.h>

#include "core/Log.h"
#include "core/UserFile.h"
#include "editor/DockLayout.h"
#include "editor/Gizmo.h"
#include "editor/NodeGraph.h"
#include "platform/KeyCodes.h"

namespace Quor::EditorImGui {

namespace {

// ImGui's own file access is switched off in Init, so LoadSettings and SaveSettings do the reading
// and writing under this one name.
constexpr const char* kSettingsFile = "imgui.ini";
// Shared by the default font, the merged icon fonts and the least icon width, so icons keep to the
// text's size.
constexpr float kFontPixels = 13.0f;
// Handed to the OpenGL3 back-end for its shaders, so the window's GL context has to support GLSL
// 4.50.
constexpr const char* kGlslVersion = "#version 450 core";

// The host window's flags: no title bar, no resize, no move, no collapse, no background, menu bar,
// no bring-to-front on focus, no navigation focus; it never scrolls and is not remembered.
constexpr ImGuiWindowFlags kHostFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_MenuBar |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;

// State that outlives a single context: Shutdown clears fontData and resets the two flags, but
// keeps the font paths and the last font status. Because headless is also true while the layer is
// stopped, it tells something about the mode only together with started.
struct LayerState {
  bool started = false;
  bool headless = true;
  FontStatus fonts;
  IconFontFiles files;
  // The icon fonts' bytes: the atlas reads them while it lives (it does not own them).
  std::vector<std::unique_ptr<std::vector<unsigned char>>> fontData;
};

// Built on the first call, so SetIconFontFiles can store its paths before Init has run.
LayerState& State() {
  static LayerState state;
  return state;
}

// The glyph ranges of the two icon fonts (zero-terminated pairs; they must outlive the atlas).
const ImWchar kFontAwesomeRange[] = {0xF000, 0xF8D9, 0};
// The two ranges do not overlap, so neither icon font can hide a glyph of the other when both are
// merged into one font.
const ImWchar kMaterialRange[] = {0xE000, 0xEB4C, 0};

// True when FreeType reads `data` as a font that holds a glyph for `probe`.
bool HoldsGlyph(const std::vector<unsigned char>& data, u32 probe) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool holds = false;
  // FreeType does not copy the bytes, so data must stay unchanged until FT_Done_Face. The face is
  // opened only to look up the glyph and is released before the function returns.
  if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) == 0) {
    // Index 0 is FreeType's answer for a character the font does not map.
    holds = FT_Get_Char_Index(face, probe) != 0;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return holds;
}

// Reads one icon font and merges it into the default font; false (logged) when it cannot.
bool MergeIconFont(const std::string& path, const char* name, u32 probe, const ImWchar* range) {
  auto data = std::make_unique<std::vector<unsigned char>>();
  // Stays false when the callback never runs or stops early, so the check after the read also
  // covers those cases.
  bool usable = false;
  const Core::UserFileRead read =
      Core::ReadUserFile(path, Core::FileKinds::IconFont, [&](std::istream& in, u64 size) {
        data->resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(data->data()), static_cast<std::streamsize>(size));
        // A short read is refused before the bytes are parsed, as the rest of the buffer would be
        // only zeros.
        if (static_cast<u64>(in.gcount()) != size) return false;
        // AddFontFromMemoryTTF does not parse the font until the atlas is built, so a file that is
        // no font, or the wrong one, has to be caught here.
        usable = HoldsGlyph(*data, probe);
        if (!usable) Core::Log::App()->warn("\"{0}\" is not the {1} font: it holds no glyph U+{2:04X}", path, name, probe);
        return usable;
      });
  // A missing file gets its own message because installing it helps. A file without the probe
  // glyph logs twice: the exact reason inside the callback, then the general warning below.
  if (read.status == Core::FileReadStatus::Missing) {
    Core::Log::App()->warn("The editor's icon font {0} is missing (\"{1}\"); its icons show as \"?\" "
                           "(scripts/install-deps.sh installs it)", name, path);
    return false;
  }
  if (!read.Taken() || !usable) {
    Core::Log::App()->warn("The editor's icon font {0} (\"{1}\") cannot be used; its icons show as \"?\"", name, path);
    return false;
  }
  ImFontConfig config;
  // Merging adds the glyphs to the font added last, so the default font must already be in the
  // atlas.
  config.MergeMode = true;
  // Narrower icons still advance 13 pixels, which keeps labels that follow different icons
  // aligned.
  config.GlyphMinAdvanceX = kFontPixels;
  // The vector owns this memory; with the default of true the atlas would free it as well.
  config.FontDataOwnedByAtlas = false;
  ImFont* font = ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data->data(), static_cast<int>(data->size()),
                                                             kFontPixels, &config, range);
  if (font == nullptr) return false;
  State().fontData.push_back(std::move(data));
  return true;
}

// The key map the SDL back-end sets, by SDL scancode; the headless layer uses the same.
void MapKeys(ImGuiIO& io) {
  // KeyMap gives the position in KeysDown for each ImGui key. Headless input must therefore set
  // KeysDown by scancode, for example KeysDown[SDL_SCANCODE_RETURN] for Enter.
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

// Reads "imgui.ini" into the context (ImGui's entries and the dock layout's).
void LoadSettings() {
  // The result is ignored on purpose: without a readable file the context and the layout simply
  // keep their defaults.
  Core::ReadUserFile(kSettingsFile, Core::FileKinds::EditorLayout, [](std::istream& in, u64 size) {
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    if (static_cast<u64>(in.gcount()) != size) return false;
    // ImGui hands each section to the handler registered for its type, so the dock layout's
    // handler must be installed by now or its entry is skipped.
    ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    return true;
  });
}

// Writes the context's settings to "imgui.ini" (unless it holds them already).
void SaveSettings() {
  std::size_t size = 0;
  // The text belongs to ImGui and lasts only until its settings are next saved or the context is
  // destroyed, so it is written out at once.
  const char* text = ImGui::SaveIniSettingsToMemory(&size);
  Core::SaveUserFile(kSettingsFile, std::string_view(text, size), Core::FileKinds::EditorLayout,
                     Core::SaveMode::UnlessSame);
  // ImGui never clears this flag itself; left set, it would make every EndFrame save again.
  ImGui::GetIO().WantSaveIniSettings = false;
}

}  // namespace

// Only stores the paths; they take effect at the next LoadFonts.
void SetIconFontFiles(IconFontFiles files) { State().files = std::move(files); }
const IconFontFiles& GetIconFontFiles() { return State().files; }
const FontStatus& Fonts() { return State().fonts; }
bool Started() { return State().started; }
bool Headless() { return State().headless; }

// Being static, the layout keeps its tracked windows and splitter places across a Shutdown and a
// new Init.
Editor::DockLayout& Layout() {
  static Editor::DockLayout layout;
  return layout;
}

void FocusWindow(const char* title) {
  if (title == nullptr) return;
  Layout().Focus(title);
}

void Init(SDL_Window* window) {
  LayerState& state = State();
  if (state.started) return;
  // Checks that the ImGui headers and the linked library agree on version and structure sizes.
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.IniFilename = nullptr;  // read and written here, as the user's files are
  io.LogFilename = nullptr;
  MapKeys(io);
  ApplyTheme();
  LoadFonts();
  Layout().InstallSettingsHandler();
  LoadSettings();
  state.headless = window == nullptr;
  if (!state.headless) {
    // Takes whichever GL context is current, so the window's context must be made current before
    // Init.
    ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext());
    ImGui_ImplOpenGL3_Init(kGlslVersion);
  } else {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // ImGui's new frame requires a built atlas, which the OpenGL3 back-end would otherwise see to.
    // Asking for the pixels builds it; the pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // A non-zero marker, not a real texture: EndFrame hands no draw data to OpenGL in this mode.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  }
  Editor::NodeGraph::Init();
  state.started = true;
}

void BeginFrame(i32 displayWidth, i32 displayHeight) {
  LayerState& state = State();
  if (!state.started) return;
  ImGuiIO& io = ImGui::GetIO();
  if (!state.headless) {
    // Both the clear below and the later ImGui drawing are meant for the window, whatever
    // framebuffer the last frame left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // glClear respects the scissor box, so one left enabled would leave part of the window
    // uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The back-ends must go before ImGui::NewFrame, which reads the display size, time step and
    // input they set.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
  } else {
    // With the default arguments of 0 the size of the previous frame stays in force.
    if (displayWidth > 0 && displayHeight > 0) {
      io.DisplaySize = ImVec2(static_cast<float>(displayWidth), static_cast<float>(displayHeight));
    }
    // Written as a negation so that a NaN is replaced too.
    if (!(io.DeltaTime > 0.0f)) io.DeltaTime = 1.0f / 60.0f;
  }
  ImGui::NewFrame();

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Set again every frame so the host window follows a resized display.
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  // Begin reads these three values, so they are pushed just for it and popped straight after. The
  // tab strips then draw with the theme's own style; the count given to PopStyleVar must match the
  // pushes.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::Begin("DockSpace", nullptr, kHostFlags);
  ImGui::PopStyleVar(3);
  // The height is the font size plus twice the vertical frame padding: 13 + 2 * 4 = 21 with this
  // theme. A 1280 x 720 display at the origin thus gives a work area at (0, 21) of 1280 x 699; a
  // display lower than 21 pixels gives height 0.
  const float menuBar = ImGui::GetFrameHeight();
  Layout().Draw(ImVec2(viewport->Pos.x, viewport->Pos.y + menuBar),
                ImVec2(viewport->Size.x, std::max(0.0f, viewport->Size.y - menuBar)));
  ImGui::End();
  Editor::Gizmo::BeginFrame();
}

void EndFrame() {
  LayerState& state = State();
  if (!state.started) return;
  // Runs without a window too, since it closes the frame and completes the draw lists.
  ImGui::Render();
  if (!state.headless) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SaveSettingsIfWanted();
}

void SaveSettingsIfWanted() {
  // With no ini file name set, ImGui raises this flag some seconds after a setting changes, which
  // keeps a drag from writing the file every frame.
  if (!State().started || !ImGui::GetIO().WantSaveIniSettings) return;
  SaveSettings();
}

void Shutdown() {
  LayerState& state = State();
  if (!state.started) return;
  Editor::NodeGraph::Shutdown();
  if (!state.headless) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  // Saves without looking at the flag, because a recent change may still be waiting for ImGui's
  // delay. It needs the context, so it comes before DestroyContext.
  SaveSettings();
  ImGui::DestroyContext();
  // Released after the context, so the atlas is gone before the bytes it was given.
  state.fontData.clear();
  state.started = false;
  state.headless = true;
}

void LoadFonts() {
  LayerState& state = State();
  ImGuiIO& io = ImGui::GetIO();
  // The atlas is emptied before the bytes are dropped, which also lets a repeated call start
  // afresh instead of adding the fonts twice.
  io.Fonts->Clear();
  state.fontData.clear();
  ImFontConfig base;
  base.SizePixels = kFontPixels;
  io.Fonts->AddFontDefault(&base);
  // The probe U+F2D0 lies inside the merged range and in Unicode's private use area, where an
  // ordinary text font is unlikely to have a glyph.
  state.fonts.fontAwesome = MergeIconFont(state.files.fontAwesome, "Font Awesome 5 Free Solid", 0xF2D0, kFontAwesomeRange);
  state.fonts.materialIcons = MergeIconFont(state.files.materialIcons, "Material Icons", 0xE166, kMaterialRange);
}

void ProcessEvent(const SDL_Event& event) {
  if (!State().started || State().headless) return;
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    // The modifiers as the event carries them: SDL's global state may have been reset meanwhile
    // by a focus change read in the same pump, after the event was queued.
    ImGuiIO& io = ImGui::GetIO();
    // Must follow the back-end's call, which sets the modifiers from SDL's global state. Each KMOD
    // mask covers the left and the right key.
    const Uint16 mod = event.key.keysym.mod;
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
    io.KeySuper = (mod & KMOD_GUI) != 0;
  }
}

// The layer's state is one per process, so the hook needs no context pointer.
void EventHook(void*, const SDL_Event& event) { ProcessEvent(event); }

int KeyIndex(u32 virtualKey) {
  const SDL_Scancode code = Platform::ScancodeFromVirtualKey(virtualKey);
  // KeysDown has 512 entries, so 511 is the last index returned. Callers must test for -1 before
  // indexing.
  if (code == SDL_SCANCODE_UNKNOWN || static_cast<int>(code) >= 512) return -1;
  return static_cast<int>(code);
}

void ApplyTheme() {
  // Changes the current context's style, so a context must exist; a new one needs the theme
  // applied again.
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(4.0f, 4.0f);
  style.WindowRounding = style.ChildRounding = style.PopupRounding = style.FrameRounding = 3.0f;
  style.GrabRounding = style.TabRounding = 3.0f;
  style.WindowBorderSize = style.ChildBorderSize = style.PopupBorderSize = style.FrameBorderSize = 1.0f;
  style.TabBorderSize = 1.0f;
  // The vertical 4 also sets the menu bar height that BeginFrame subtracts from the work area.
  style.FramePadding = ImVec2(6.0f, 4.0f);
  style.ItemSpacing = ImVec2(6.0f, 2.0f);
  style.ScrollbarSize = 18.0f;
  style.ScrollbarRounding = 2.0f;

  struct Slot {
    ImGuiCol slot;
    ImVec4 colour;
  };
  // By slot name: ImGui 1.86 orders its slots differently from the docking generation (and has no
  // DockingPreview and DockingEmptyBg), so nothing is set by position.
  const Slot slots[] = {
      {ImGuiCol_Text, {1.0f, 1.0f, 1.0f, 1.0f}},
      {ImGuiCol_TextDisabled, {0.4f, 0.4f, 0.4f, 1.0f}},
      {ImGuiCol_WindowBg, {0.25f, 0.25f, 0.25f, 1.0f}},
      {ImGuiCol_ChildBg, {0.25f, 0.25f, 0.25f, 1.0f}},
      {ImGuiCol_PopupBg, {0.25f, 0.25f, 0.25f, 1.0f}},
      {ImGuiCol_Border, {0.12f, 0.12f, 0.12f, 0.71f}},
      {ImGuiCol_BorderShadow, {1.0f, 1.0f, 1.0f, 0.06f}},
      {ImGuiCol_FrameBg, {0.42f, 0.42f, 0.42f, 0.54f}},
      {ImGuiCol_FrameBgHovered, {0.42f, 0.42f, 0.42f, 0.4f}},
      {ImGuiCol_FrameBgActive, {0.56f, 0.56f, 0.56f, 0.67f}},
      {ImGuiCol_TitleBg, {0.19f, 0.19f, 0.19f, 1.0f}},
      {ImGuiCol_TitleBgActive, {0.22f, 0.22f, 0.22f, 1.0f}},
      {ImGuiCol_TitleBgCollapsed, {0.17f, 0.17f, 0.17f, 0.9f}},
      {ImGuiCol_MenuBarBg, {0.335f, 0.335f, 0.335f, 1.0f}},
      {ImGuiCol_ScrollbarBg, {0.24f, 0.24f, 0.24f, 0.53f}},
      {ImGuiCol_ScrollbarGrab, {0.41f, 0.41f, 0.41f, 1.0f}},
      {ImGuiCol_ScrollbarGrabHovered, {0.52f, 0.52f, 0.52f, 1.0f}},
      {ImGuiCol_ScrollbarGrabActive, {0.76f, 0.76f, 0.76f, 1.0f}},
      {ImGuiCol_CheckMark, {0.65f, 0.65f, 0.65f, 1.0f}},
      {ImGuiCol_SliderGrab, {0.52f, 0.52f, 0.52f, 1.0f}},
      {ImGuiCol_SliderGrabActive, {0.64f, 0.64f, 0.64f, 1.0f}},
      {ImGuiCol_Button, {0.54f, 0.54f, 0.54f, 0.35f}},
      {ImGuiCol_ButtonHovered, {0.52f, 0.52f, 0.52f, 0.59f}},
      {ImGuiCol_ButtonActive, {0.76f, 0.76f, 0.76f, 1.0f}},
      {ImGuiCol_Header, {0.38f, 0.38f, 0.38f, 1.0f}},
      {ImGuiCol_HeaderHovered, {0.47f, 0.47f, 0.47f, 1.0f}},
      {ImGuiCol_HeaderActive, {0.76f, 0.76f, 0.76f, 0.77f}},
      {ImGuiCol_Separator, {0.0f, 0.0f, 0.0f, 0.137f}},
      {ImGuiCol_SeparatorHovered, {0.7f, 0.671f, 0.6f, 0.29f}},
      {ImGuiCol_SeparatorActive, {0.702f, 0.671f, 0.6f, 0.674f}},
      {ImGuiCol_ResizeGrip, {0.26f, 0.59f, 0.98f, 0.25f}},
      {ImGuiCol_ResizeGripHovered, {0.26f, 0.59f, 0.98f, 0.67f}},
      {ImGuiCol_ResizeGripActive, {0.26f, 0.59f, 0.98f, 0.95f}},
      {ImGuiCol_Tab, {0.25f, 0.25f, 0.25f, 1.0f}},
      {ImGuiCol_TabHovered, {0.4f, 0.4f, 0.4f, 1.0f}},
      {ImGuiCol_TabActive, {0.33f, 0.33f, 0.33f, 1.0f}},
      {ImGuiCol_TabUnfocused, {0.25f, 0.25f, 0.25f, 1.0f}},
      {ImGuiCol_TabUnfocusedActive, {0.33f, 0.33f, 0.33f, 1.0f}},
      {ImGuiCol_PlotLines, {0.61f, 0.61f, 0.61f, 1.0f}},
      {ImGuiCol_PlotLinesHovered, {1.0f, 0.43f, 0.35f, 1.0f}},
      {ImGuiCol_PlotHistogram, {0.9f, 0.7f, 0.0f, 1.0f}},
      {ImGuiCol_PlotHistogramHovered, {1.0f, 0.6f, 0.0f, 1.0f}},
      {ImGuiCol_TextSelectedBg, {0.73f, 0.73f, 0.73f, 0.35f}},
      {ImGuiCol_DragDropTarget, {1.0f, 1.0f, 0.0f, 0.9f}},
      {ImGuiCol_NavHighlight, {0.26f, 0.59f, 0.98f, 1.0f}},
      {ImGuiCol_NavWindowingHighlight, {1.0f, 1.0f, 1.0f, 0.7f}},
      {ImGuiCol_NavWindowingDimBg, {0.8f, 0.8f, 0.8f, 0.2f}},
      {ImGuiCol_ModalWindowDimBg, {0.8f, 0.8f, 0.8f, 0.35f}},
  };
  // Slots absent from the table, such as the table header and row colours, keep ImGui's defaults.
  for (const Slot& s : slots) style.Colors[s.slot] = s.colour;
}

}  // namespace Quor::EditorImGui
