// The "Settings" window: the six sections, their pushes and their files.
#include "editor/ImSettings.h"

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "audio/AudioSystem.h"
#include "editor/EditorSystem.h"
#include "editor/Icons.h"
#include "editor/ItemProbe.h"
#include "editor/PopUp.h"
#include "editor/Widgets.h"
#include "engine/Engine.h"
#include "engine/IWindow.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "physics/CollisionSettings.h"

namespace Quor::Editor {

namespace {

void Spacer(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// A section: a collapsing header (closed at first) whose content is indented and followed by a
// spacer of 10; ends the section when its destructor runs.
class Section {
public:
  // The title is pushed as an identifier scope before the header is drawn, and it stays pushed
  // whether the header is open or closed. Widgets of different sections can therefore share an
  // identifier, as the three save buttons do.
  explicit Section(const char* title) {
    ImGui::PushID(title);
    m_Open = ImGui::CollapsingHeader(title);
    ItemProbe::Record(title);
    if (m_Open) ImGui::Indent();
  }
  // Undoes exactly what the constructor did: the indent only if the header was open, the
  // identifier scope in either case. The drawing functions may therefore return early on a closed
  // section and still leave ImGui's stacks balanced.
  ~Section() {
    if (m_Open) {
      ImGui::Unindent();
      Spacer(10.0f);
    }
    ImGui::PopID();
  }
  // A copy would run the destructor a second time and pop an identifier that was pushed once.
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  bool Open() const { return m_Open; }

private:
  bool m_Open = false;
};

// The save button of a section: "Save*" while `unsaved`, else "Save" (one identifier for both).
bool SaveButton(bool unsaved, const char* probe) {
  // ImGui builds the identifier only from what follows "###", so the button stays the same widget
  // when its label switches between "Save*" and "Save". Sections tell their buttons apart by the
  // scope that Section pushes.
  const bool pressed = ImGui::Button(unsaved ? "Save*###Save" : "Save###Save");
  ItemProbe::Record(probe);
  return pressed;
}

// A checkbox recorded under its identifier.
bool Check(const char* id, bool* value) {
  const bool changed = ImGui::Checkbox(id, value);
  ItemProbe::Record(id);
  return changed;
}

// A text field over `text`, recorded under its identifier.
bool TextField(const char* id, std::string* text) {
  const bool changed = ImGui::InputText(id, text);
  ItemProbe::Record(id);
  return changed;
}

// A float drag with speed `speed`, no limits, "%.3f", recorded under its identifier.
bool DragValue(const char* id, float* value, float speed) {
  // ImGui takes equal limits as no limits, so the value is not clamped here, neither while
  // dragging nor when typed.
  const bool changed = ImGui::DragFloat(id, value, speed, 0.0f, 0.0f, "%.3f");
  ItemProbe::Record(id);
  return changed;
}

}  // namespace

// The marks are static and so outlive any single window object. A widget's change sets them, and
// in this window only the save button of the same section clears them.
bool ImSettings::generalUnsaved = false;
bool ImSettings::editorUnsaved = false;
bool ImSettings::graphicsUnsaved = false;

ImSettings::ImSettings(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Settings");
  open = false;
  closable = true;
  flags = kFlagsD;
}

// A non-null result also proves that `owner` is set. DrawGeneral relies on this when it uses
// `owner->Link()` without a test of its own.
QuorEngine* ImSettings::Engine() const { return owner != nullptr ? owner->Link().engine : nullptr; }

// The engine is looked up again every frame and handed down by reference, so the section functions
// need no null test.
void ImSettings::Draw() {
  QuorEngine* engine = Engine();
  if (engine == nullptr) {
    ImGui::TextDisabled("No engine: there are no settings to edit.");
    return;
  }
  DrawGeneral(*engine);
  DrawEditorSettings(*engine);
  DrawTagsAndLayers(*engine);
  DrawCollision(*engine);
  DrawAudio(*engine);
  DrawGraphics(*engine);
}

// Edits not yet saved with a section's button are written here too. For tags and layers this is
// the only place in the window that writes them, since their section has no save button.
void ImSettings::OnClose() {
  QuorEngine* engine = Engine();
  if (engine == nullptr) return;
  engine->config.Save();
  engine->editorSettings.Save();
  engine->generalSettings.Save();
  SaveRenderSettings(engine->renderSettings);
}

// The widgets write straight into `config`, so an edit is in memory at once and the button only
// takes it to the file. The window may be null; the values are then stored without being pushed.
void ImSettings::DrawGeneral(QuorEngine& engine) {
  const Section section("General");
  if (!section.Open()) return;
  Config& config = engine.config;
  IWindow* window = owner->Link().window;
  bool changed = false;
  {
    const PropertyRow row("Title", true);
    // `|=` evaluates its right side in every case. With `||` a change in an earlier row would keep
    // this field from being drawn in that frame.
    changed |= TextField("##Title", &config.Title);
  }
  {
    const PropertyRow row("FullScreen", true);
    if (Check("##FullScreen", &config.Fullscreen)) {
      changed = true;
      // The checkbox has already written the new state into `config`, so the window receives the
      // value after the click.
      if (window != nullptr) window->SetFullscreen(config.Fullscreen);
    }
  }
  {
    const PropertyRow row("Vsync", true);
    if (Check("##VSync", &config.VSync)) {
      changed = true;
      if (window != nullptr) window->SetVSync(config.VSync);
    }
  }
  {
    const PropertyRow row("appIcon", true);
    changed |= TextField("##appIcon", &config.AppIcon);
  }
  {
    const PropertyRow row("startingScene", true);
    changed |= TextField("##startingScene", &config.StartingScene);
  }
  {
    const PropertyRow row("cursor", true);
    changed |= TextField("##cursor", &config.Cursor);
  }
  if (changed) generalUnsaved = true;
  Spacer(10.0f);
  // Drawn after the mark is updated, so "Save*" shows in the same frame as the edit. The button
  // also works when nothing is marked.
  if (SaveButton(generalUnsaved, "General Save")) {
    generalUnsaved = false;
    config.Save();
    // The cursor goes to the window only on saving, so a half-typed name is not pushed with each
    // key stroke.
    if (window != nullptr) window->SetCursor(config.Cursor.c_str());
  }
  Spacer(10.0f);
}

void ImSettings::DrawEditorSettings(QuorEngine& engine) {
  const Section section("EditorSettings");
  if (!section.Open()) return;
  {
    const PropertyRow row("FlySpeed", true);
    // The viewport reads this field in each frame of flight, so a new speed works at once; saving
    // only makes it last.
    if (DragValue("##FlySpeed", &engine.editorSettings.FlySpeed, 1.0f)) editorUnsaved = true;
  }
  Spacer(10.0f);
  if (SaveButton(editorUnsaved, "EditorSettings Save")) {
    editorUnsaved = false;
    engine.editorSettings.Save();
  }
  Spacer(10.0f);
}

void ImSettings::DrawTagsAndLayers(QuorEngine& engine) {
  const Section section("Tags and Layers");
  if (!section.Open()) return;
  DrawTags(engine);
  DrawLayers(engine);
}

void ImSettings::DrawTags(QuorEngine& engine) {
  // ImGui wants TreePop only after a TreeNode that returned true, hence the early return. The
  // record comes first so that a closed node is recorded as well.
  const bool open = ImGui::TreeNode("Tags");
  ItemProbe::Record("Tags");
  if (!open) return;
  // A std::set keeps the names sorted and unique. The number shown beside a tag is thus its place
  // in the sorted order and shifts when another tag is added or removed, so it must not be stored
  // as an identity.
  std::set<std::string>& tags = engine.generalSettings.Tags;
  // The layer list uses the same child and column names. They do not clash because each tree node
  // pushes an identifier scope of its own.
  ImGui::BeginChild("LayersChild", ImVec2(300.0f, 250.0f));
  ImGui::Columns(2, "LayersColumn", false);
  ImGui::SetColumnOffset(1, ImGui::GetColumnOffset(0) + 100.0f);
  int n = 0;
  for (auto tag = tags.begin(); tag != tags.end(); ++tag, ++n) {
    // Every remove button is labelled "x"; the tag's text, unique in the set, tells them apart.
    ImGui::PushID(tag->c_str());
    ImGui::Text("Tag %d", n);
    // "Default" gets no remove button, so this window cannot delete it.
    if (*tag != "Default") {
      ImGui::SameLine();
      const bool erase = ImGui::SmallButton("x");
      ItemProbe::Record("Tags x " + *tag);
      if (erase) {
        // The set changed under the loop: the list ends for this frame.
        tags.erase(tag);
        // `break` skips the PopID at the end of the loop body, so the scope is closed here.
        ImGui::PopID();
        break;
      }
    }
    ImGui::NextColumn();
    ImGui::TextUnformatted(tag->c_str());
    ImGui::NextColumn();
    ImGui::PopID();
  }
  ImGui::Columns(1);
  ImGui::EndChild();
  if (tags.size() < kMaxTags) {
    // With 16 tags the button is not drawn. SameLine sits in the same block, so the note below
    // then starts a line of its own.
    if (ImGui::Button(Icons::Plus)) {
      // The callback may run after this function has returned, so it captures a plain pointer by
      // value and no local. The engine's settings must still exist when it is called. Inserting a
      // name that is already present changes nothing.
      GeneralSettings* general = &engine.generalSettings;
      PostPopUp(PopUpData::StringInput(std::string(Icons::Tag) + " Add new tag", "Enter new name for the tag:",
                                       [general](std::string name) { general->Tags.insert(std::move(name)); }));
    }
    ItemProbe::Record("Tags +");
    ImGui::SameLine();
  }
  ImGui::TextUnformatted((std::string("Please make sure none of the Tags have the same names.") + Icons::ThumbsUp).c_str());
  ImGui::TreePop();
}

void ImSettings::DrawLayers(QuorEngine& engine) {
  const bool open = ImGui::TreeNode("Layers");
  ItemProbe::Record("Layers");
  if (!open) return;
  GeneralSettings& general = engine.generalSettings;
  ImGui::BeginChild("LayersChild", ImVec2(300.0f, 250.0f));
  ImGui::Columns(2, "LayersColumn", false);
  ImGui::SetColumnOffset(1, ImGui::GetColumnOffset(0) + 100.0f);
  for (const auto& [index, name] : general.Layers) {
    // All the name fields are called "##", so the layer's index is what makes each one distinct.
    ImGui::PushID(index);
    ImGui::Text("Layer %d", index);
    ImGui::NextColumn();
    std::string edited = name;
    // The field edits a copy. Writing into the map's string directly would bypass RenameLayer and
    // leave the name-to-index map with the old name.
    if (ImGui::InputText("##", &edited)) general.RenameLayer(index, edited);
    ItemProbe::Record("Layer " + std::to_string(index) + " ##");
    ImGui::NextColumn();
    ImGui::PopID();
  }
  ImGui::Columns(1);
  ImGui::EndChild();
  // Tells whether a button already stands on this line. SameLine without one would pull the next
  // item up beside the child window.
  bool sameLine = false;
  // With 2 layers only the plus button is drawn, with 16 only the minus button, and with 3 to 15
  // both.
  if (general.Layers.size() < kMaxLayers) {
    if (ImGui::Button(Icons::Plus)) general.AddLayer("");
    ItemProbe::Record("Layers +");
    sameLine = true;
  }
  if (general.Layers.size() > kMinLayers) {
    if (sameLine) ImGui::SameLine();
    if (ImGui::Button(Icons::Minus)) {
      // The index is read before the removal, because afterwards the last entry is a different
      // layer. The size test above guarantees that there is a last entry.
      const u8 last = std::prev(general.Layers.end())->first;
      general.RemoveLastLayer();
      engine.physicsWorld.matrix.ClearLayer(last);
    }
    ItemProbe::Record("Layers -");
    sameLine = true;
  }
  if (sameLine) ImGui::SameLine();
  ImGui::TextUnformatted(
      (std::string("Please make sure none of the layers have the same names. ") + Icons::ThumbsUp).c_str());
  ImGui::TreePop();
}

void ImSettings::DrawCollision(QuorEngine& engine) {
  const Section section("Collision");
  if (!section.Open()) return;
  {
    const PropertyRow row("Gravity", true);
    Core::Math::Vec3& gravity = engine.physicsWorld.settings.Gravity;
    // DragFloat3 needs three floats in a row, so the vector goes through an array and is written
    // back only on a change.
    float value[3] = {gravity.x, gravity.y, gravity.z};
    if (ImGui::DragFloat3("##Gravity", value, 1.0f, 0.0f, 0.0f, "%.3f")) gravity = Core::Math::Vec3(value[0], value[1], value[2]);
    ItemProbe::Record("##Gravity");
  }
  Spacer(10.0f);
  ImGui::TextUnformatted("Layer Collision Matrix");
  DrawCollisionMatrix(engine);
}

// Draws a triangle, so each pair of layers has one checkbox. Columns run from the highest index to
// the lowest and rows the other way. With layers 0, 1 and 2 the header reads 2, 1, 0; row 0 has
// three boxes, row 1 has two (2 and 1) and row 2 has one: six in all.
void ImSettings::DrawCollisionMatrix(QuorEngine& engine) {
  GeneralSettings& general = engine.generalSettings;
  Physics::CollisionMatrix& matrix = engine.physicsWorld.matrix;
  // Only layers below 16 take part in filtering (and ImGui allows at most 64 columns).
  std::vector<u8> layers;
  for (const auto& entry : general.Layers) {
    if (entry.first < Physics::kFilteredLayers) layers.push_back(entry.first);
  }
  ImGui::BeginGroup();
  // One column more than there are layers, for the row names: at most 17.
  ImGui::Columns(static_cast<int>(layers.size()) + 1, "CollisionMatrix", false);
  ImGui::NextColumn();  // the first cell stays empty
  ImGui::Separator();
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    const std::string id = "##CollisionMatrixName" + std::to_string(*layer);
    // The indices were collected from this same map, so the subscript finds an entry and does not
    // insert one.
    std::string edited = general.Layers[*layer];
    if (ImGui::InputText(id.c_str(), &edited)) general.RenameLayer(*layer, edited);
    ItemProbe::Record(id);
    ImGui::NextColumn();
  }
  ImGui::Separator();
  // The rows' name fields share the header's identifiers; they live in a scope of their own.
  ImGui::PushID("rows");
  for (const u8 row : layers) {
    std::string copy = general.Layers[row];
    // Edits to this field go into a copy that is dropped; a layer is renamed in the header row
    // above.
    ImGui::InputText(("##CollisionMatrixName" + std::to_string(row)).c_str(), &copy);
    ImGui::NextColumn();
    for (auto column = layers.rbegin(); column != layers.rend(); ++column) {
      if (*column >= row) {
        // The two numbers are joined without a separator and still stay unique, because the column
        // is never below the row. Row 1 with column 11 gives "111", while row 11 with column 1 is
        // not drawn.
        const std::string id = "##collisionMatrix" + std::to_string(row) + std::to_string(*column);
        bool collide = matrix.ShouldCollide(row, *column);
        if (Check(id.c_str(), &collide)) matrix.SetCollision(row, *column, collide);
      }
      // Advances for empty cells too; otherwise the boxes would slip out from under their headers.
      ImGui::NextColumn();
    }
    ImGui::Separator();
  }
  ImGui::PopID();
  ImGui::Columns(1);
  ImGui::EndGroup();
}

// Each row stores its value in the settings first and pushes that stored value only when it has
// changed. The section has no save button and no unsaved mark.
void ImSettings::DrawAudio(QuorEngine& engine) {
  const Section section("Audio");
  if (!section.Open()) return;
  AudioSettings& audio = engine.audioSettings;
  {
    const PropertyRow row("Master Volume", true);
    if (DragValue("##MasterVolume", &audio.MasterVolume, 0.001f)) SetMasterVolume(audio.MasterVolume);
  }
  {
    const PropertyRow row("Master Mute", true);
    if (Check("##MasterMute", &audio.MasterMute)) SetMasterMute(audio.MasterMute);
  }
  Spacer(10.0f);
  {
    const PropertyRow row("BGM Volume", true);
    if (DragValue("##BGMVolume", &audio.BGMVolume, 0.001f)) SetBGMVolume(audio.BGMVolume);
  }
  {
    const PropertyRow row("BGM Mute", true);
    if (Check("##BGMMute", &audio.BGMMute)) SetBGMMute(audio.BGMMute);
  }
  Spacer(10.0f);
  {
    const PropertyRow row("SFX Volume", true);
    if (DragValue("##SFXVolume", &audio.SFXVolume, 0.001f)) SetSFXVolume(audio.SFXVolume);
  }
  {
    const PropertyRow row("SFX Mute", true);
    if (Check("##SFXMute", &audio.SFXMute)) SetSFXMute(audio.SFXMute);
  }
}

// `changed` is never reset within a frame. If only the minimum fog distance is dragged, the fog's
// minimum distance and colour, the optimizer values and the resolution are pushed, but not the
// maximum distance, whose row came earlier.
void ImSettings::DrawGraphics(QuorEngine& engine) {
  const Section section("Graphics");
  if (!section.Open()) return;
  RenderSettings& render = engine.renderSettings;
  // A change pushes its widget's value and every value drawn after it in this frame.
  bool changed = false;
  {
    const PropertyRow row("TurnOffAllLights", true, 150);
    changed |= Check("##TurnOffAllLights", &render.TurnOffAllLights);
    if (changed) Vantor::turnOffAllLights = render.TurnOffAllLights;
  }
  // An id of 0 means the game view has no camera; the fog and light optimizer rows are then left
  // out.
  const u64 camera = Vantor::GetFrameBufferCamera(Vantor::kGameViewFrameBuffer);
  if (camera != 0) {
    Vantor::FogSettings* fog = nullptr;
    const auto fogId = Vantor::cameraFogs.find(camera);
    // A negative number stands for no fog. It has to be ruled out before the cast, which would
    // turn -1 into a huge key.
    if (fogId != Vantor::cameraFogs.end() && fogId->second >= 0) {
      const auto found = Vantor::fogs.find(static_cast<u32>(fogId->second));
      if (found != Vantor::fogs.end()) fog = &found->second;
    }
    if (fog != nullptr) {
      {
        const PropertyRow row("isFogActive", true, 100);
        changed |= Check("##isFogActive", &render.IsFogOn);
        if (changed) fog->on = render.IsFogOn ? 1 : 0;
      }
      // Switching fog on sets `changed`, so the three rows that appear in this frame push their
      // stored values into the fog at once.
      if (render.IsFogOn) {
        {
          const PropertyRow row("fogMaxDist", true, 100);
          changed |= DragValue("##fogMaxDist", &render.FogMaxDist, 1.0f);
          if (changed) fog->maxDistance = render.FogMaxDist;
        }
        {
          const PropertyRow row("fogMinDist", true, 100);
          changed |= DragValue("##fogMinDist", &render.FogMinDist, 1.0f);
          if (changed) fog->minDistance = render.FogMinDist;
        }
        {
          const PropertyRow row("fogColor", true, 100);
          float colour[4] = {render.FogColor.r, render.FogColor.g, render.FogColor.b, render.FogColor.a};
          if (ImGui::ColorEdit4("##fogColor", colour)) {
            changed = true;
            render.FogColor = Color4(colour[0], colour[1], colour[2], colour[3]);
          }
          ItemProbe::Record("##fogColor");
          if (changed) fog->color = render.FogColor;
        }
      }
    }
    Spacer(10.0f);
    {
      const PropertyRow row("isLightsOptimizer", true, 150);
      changed |= Check("##isLightsOptimizer", &render.UseLightOptimizer);
      if (changed) Vantor::useLightOptimizer = render.UseLightOptimizer;
    }
    // As with the fog, switching the optimizer on pushes both radii in the same frame.
    if (render.UseLightOptimizer) {
      {
        const PropertyRow row("Radius", true, 150);
        changed |= DragValue("##centerOfAttentionRadius", &render.centerOfAttentionRadius, 1.0f);
        if (changed) Vantor::centerOfAttentionRadius = render.centerOfAttentionRadius;
      }
      {
        const PropertyRow row("ShadowRadius", true, 150);
        changed |= DragValue("##shadowRadius", &render.ShadowRadius, 1.0f);
        if (changed) Vantor::shadowRadius = render.ShadowRadius;
      }
    }
  }
  {
    const PropertyRow row("RenderResolution", true, 150);
    changed |= ImGui::DragInt("##RenderResolution", &render.renderResolution, 1.0f, 0, 0, "%d");
    ItemProbe::Record("##RenderResolution");
    if (changed) Vantor::renderResolution = render.renderResolution;
    // Comes after every widget of the section and outside the camera block, so a change in any row
    // marks the section, with or without a camera.
    if (changed) graphicsUnsaved = true;
    Spacer(10.0f);
    if (SaveButton(graphicsUnsaved, "Graphics Save")) {
      graphicsUnsaved = false;
      SaveRenderSettings(render);
    }
  }
  Spacer(10.0f);
}

}  // namespace Quor::Editor
