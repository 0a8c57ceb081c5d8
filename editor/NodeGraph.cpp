// The node-graph widget: the per-frame drawing of nodes, pins and links into draw-list channels
// (one background and one foreground channel per node, in drawing order, above the grid and the
// links), and the mouse handling at the end of the canvas, on this frame's geometry.
#include "editor/NodeGraph.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <imgui_internal.h>

namespace Quor::Editor::NodeGraph {

namespace {

// The inset of a node's contents from its edge, also left below the title text; a node at screen
// (100, 100) starts its widgets at (108, 104).
const ImVec2 kNodePadding{8.0f, 4.0f};
constexpr float kNodeRounding = 4.0f;
constexpr float kMinNodeWidth = 60.0f;
constexpr float kPinRadius = 4.0f;
// Twice the drawn radius, so a pin can be caught from just outside its circle.
constexpr float kPinHoverRadius = 8.0f;
constexpr float kLinkThickness = 3.0f;
// Measured from the curve's centre line; with a thickness of 3 the drawn line ends 1.5 pixels from
// it, leaving 4.5 pixels of slack on either side.
constexpr float kLinkHoverDistance = 6.0f;
constexpr float kGridSpacing = 24.0f;
// The most channels a canvas splits its draw list into (nodes above that share the top pair).
constexpr int kMaxChannels = 2 * 2048 + 1;

// Only `gridPos` is the node's lasting position; `rect` is worked out again by each EndNode. The
// canvas frame counter is raised before drawing, so real frames start at 1 and -1 means never
// drawn.
struct NodeState {
  ImVec2 gridPos{0.0f, 0.0f};
  ImRect rect;              // screen space, as last drawn
  int frameDrawn = -1;      // the canvas frame it was last drawn in
};

// Filled in two steps: EndAttribute knows the row's height, but the node's width is known only in
// EndNode, which then sets `pos`. `frameDrawn` tells a pin of this frame from one left in the map
// by an earlier frame.
struct PinState {
  i64 node = 0;
  ImVec2 pos{0.0f, 0.0f};  // screen space
  float rowMid = 0.0f;     // the row's middle height, until the node's edge is known
  int frameDrawn = -1;
};

// The end points are copied from the pins when Link is called, so hit testing and drawing in
// EndNodeEditor need no pin lookup. `drawnLinks` decides which entries count in a frame.
struct LinkState {
  i64 output = 0;
  i64 input = 0;
  ImVec2 from{0.0f, 0.0f};
  ImVec2 to{0.0f, 0.0f};
  int frameDrawn = -1;
};

// The drag under way. It outlasts the frame: a click starts it in EndNodeEditor, and it ends there
// once its mouse button is found up.
enum class Mode : u8 { None, DragNodes, DragLink, BoxSelect, Pan };

struct Context {
  std::unordered_map<i64, NodeState> nodes;
  std::vector<i64> depth;  // bottom to top
  // Fixed for the frame, so a node's background and contents resolve to the same channel pair in
  // BeginNode and EndNode. A node first seen during the frame is in `depth` but not here.
  std::unordered_map<i64, int> depthIndex;  // place in `depth` at the frame's start
  std::unordered_map<i64, PinState> inputs;
  std::unordered_map<i64, PinState> outputs;
  std::unordered_map<i64, LinkState> links;
  std::vector<i64> selectedNodes;
  std::vector<i64> selectedLinks;
  ImVec2 panning{0.0f, 0.0f};
  ImVec2 origin{0.0f, 0.0f};
  ImRect canvas;
  int frame = 0;

  ImU32 colours[static_cast<int>(ColorStyle::Count)] = {};
  // Each entry holds the colour that a push replaced, not the one it set.
  std::vector<std::pair<ColorStyle, ImU32>> colourStack;

  // This frame.
  ImDrawList* drawList = nullptr;
  ImDrawListSplitter splitter;
  int channels = 1;
  bool canvasHovered = false;
  ImGuiID canvasId = 0;
  ImGuiID popupId = 0;
  std::vector<i64> drawnNodes;
  std::vector<i64> drawnLinks;
  i64 currentNode = 0;
  bool inNode = false;
  bool hasTitle = false;
  float titleBottom = 0.0f;
  // The node's colours are copied at BeginNode because its frame is painted only in EndNode; a
  // colour pushed around BeginNode alone still applies to the whole node.
  ImU32 nodeTitle = 0, nodeTitleHovered = 0, nodeTitleSelected = 0, nodeBackground = 0, nodeOutline = 0;
  std::vector<std::pair<i64, bool>> nodePins;  // the current node's pins (id, output)
  i64 currentPin = 0;
  bool currentPinOutput = false;

  // Hover at the end of the frame.
  bool hoverNode = false, hoverLink = false, hoverPin = false, hoverPinOutput = false;
  i64 hoveredNode = 0, hoveredLink = 0, hoveredPin = 0;
  bool editorHovered = false;

  // Interaction.
  Mode mode = Mode::None;
  i64 dragPin = 0;
  bool dragPinOutput = false;
  ImVec2 boxStart{0.0f, 0.0f};
  std::vector<i64> boxKept;  // the selection a box with Ctrl or Shift adds to

  // The link completed this frame.
  bool linkCreated = false;
  i64 createdOutput = 0, createdInput = 0, createdOutputNode = 0, createdInputNode = 0;
};

std::unique_ptr<Context> g_Context;

// Makes the context on first use, so each public function that goes through here also works before
// Init. After Shutdown such a call starts afresh, with no nodes, selection or panning.
Context& Ctx() {
  if (!g_Context) Init();
  return *g_Context;
}

void SetDefaultColours(Context& c) {
  auto set = [&c](ColorStyle s, ImU32 v) { c.colours[static_cast<int>(s)] = v; };
  set(ColorStyle::NodeBackground, IM_COL32(50, 50, 50, 255));
  set(ColorStyle::NodeOutline, IM_COL32(100, 100, 100, 255));
  set(ColorStyle::TitleBar, IM_COL32(41, 74, 122, 255));
  set(ColorStyle::TitleBarHovered, IM_COL32(66, 150, 250, 255));
  set(ColorStyle::TitleBarSelected, IM_COL32(66, 150, 250, 255));
  set(ColorStyle::Link, IM_COL32(61, 133, 224, 200));
  set(ColorStyle::LinkHovered, IM_COL32(66, 150, 250, 255));
  set(ColorStyle::LinkSelected, IM_COL32(255, 220, 90, 255));
  set(ColorStyle::Pin, IM_COL32(53, 150, 250, 180));
  set(ColorStyle::PinHovered, IM_COL32(53, 150, 250, 255));
  set(ColorStyle::BoxSelector, IM_COL32(61, 133, 224, 40));
  set(ColorStyle::GridBackground, IM_COL32(40, 40, 50, 200));
  set(ColorStyle::GridLine, IM_COL32(200, 200, 200, 40));
}

ImU32 Colour(const Context& c, ColorStyle s) { return c.colours[static_cast<int>(s)]; }

bool Contains(const std::vector<i64>& ids, i64 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
void Remove(std::vector<i64>& ids, i64 id) { ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end()); }
void Add(std::vector<i64>& ids, i64 id) {
  if (!Contains(ids, id)) ids.push_back(id);
}

// Finds or creates the node's state, and so do the position getters that use it. A new node is at
// (0, 0) and goes on top. Creating both entries together keeps the rule that each id in `nodes`
// stands exactly once in `depth`.
NodeState& Node(Context& c, i64 id) {
  auto [it, made] = c.nodes.try_emplace(id);
  if (made) c.depth.push_back(id);
  return it->second;
}

// The end of `depth` is the top. The new order shows from the next frame, when BeginNodeEditor
// numbers the channels again.
void BringToFront(Context& c, i64 id) {
  Remove(c.depth, id);
  c.depth.push_back(id);
}

// The bezier of a link from an output at `from` to an input at `to`.
void LinkCurve(ImVec2 from, ImVec2 to, ImVec2* c1, ImVec2* c2) {
  // Half the horizontal distance, at least 30, so the curve leaves an output to the right and
  // enters an input from the left even when the input lies behind. From x 100 to 300 both handles
  // are at 200; from 100 to 120 they are at 130 and 90.
  const float bend = std::max(std::abs(to.x - from.x) * 0.5f, 30.0f);
  *c1 = ImVec2(from.x + bend, from.y);
  *c2 = ImVec2(to.x - bend, to.y);
}

// Uses the same handles as the drawing, so the area that reacts follows the visible curve. The
// curve is approximated by 24 straight pieces.
float DistanceToLink(const LinkState& l, ImVec2 p) {
  ImVec2 c1;
  ImVec2 c2;
  LinkCurve(l.from, l.to, &c1, &c2);
  const ImVec2 closest = ImBezierCubicClosestPoint(l.from, c1, c2, l.to, p, 24);
  return std::sqrt(ImLengthSqr(ImVec2(closest.x - p.x, closest.y - p.y)));
}

// Channel 0 holds the grid and links; the node at depth index i gets 1 + 2i for its background and
// 2 + 2i for its contents. With 3 known nodes there are 23 channels: index 2 uses 5 and 6, while
// the first new node, making `depth` 4 long, uses 9 and 10. Indices past the last pair share that
// pair.
int ChannelOf(const Context& c, i64 node, bool foreground) {
  const auto it = c.depthIndex.find(node);
  const int index = it != c.depthIndex.end() ? it->second : static_cast<int>(c.depth.size());
  const int pairs = (c.channels - 1) / 2;
  const int pair = std::min(index, std::max(pairs - 1, 0));
  return std::min(1 + 2 * pair + (foreground ? 1 : 0), c.channels - 1);
}

// Closing the group makes the whole row ImGui's last item, whose rectangle gives the pin's height.
// The pin is queued in `nodePins` for EndNode to place and draw. The two PopID calls match the two
// pushes in BeginAttribute.
void EndAttribute(Context& c) {
  ImGui::EndGroup();
  const ImRect row(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  PinState& pin = c.currentPinOutput ? c.outputs[c.currentPin] : c.inputs[c.currentPin];
  pin.node = c.currentNode;
  pin.rowMid = (row.Min.y + row.Max.y) * 0.5f;
  pin.frameDrawn = c.frame;
  c.nodePins.emplace_back(c.currentPin, c.currentPinOutput);
  ImGui::PopID();
  ImGui::PopID();
}

void BeginAttribute(Context& c, i64 id, bool output) {
  c.currentPin = id;
  c.currentPinOutput = output;
  // Input and output ids may be equal, so the kind goes on the ID stack too; otherwise widgets of
  // the same label in input row 7 and output row 7 of one node would clash.
  ImGui::PushID(output ? "out" : "in");
  ImGui::PushID(reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
  ImGui::BeginGroup();
  // An attribute without widgets is still one line high.
  ImGui::Dummy(ImVec2(0.0f, ImGui::GetTextLineHeight()));
  // Puts the row's widgets on the line of the empty item instead of below it.
  ImGui::SameLine(0.0f, 0.0f);
}

}  // namespace

void Init() {
  if (g_Context) return;
  g_Context = std::make_unique<Context>();
  SetDefaultColours(*g_Context);
}

// Drops the whole context, including positions and selection; references taken from it must not be
// used afterwards.
void Shutdown() { g_Context.reset(); }

bool Started() { return g_Context != nullptr; }

// Opens the canvas and prepares the frame: it forgets last frame's drawn lists and completed link,
// paints the grid and splits the draw list. It must be paired with EndNodeEditor, which merges the
// channels and closes the child window.
void BeginNodeEditor() {
  Context& c = Ctx();
  ++c.frame;
  c.drawnNodes.clear();
  c.drawnLinks.clear();
  c.linkCreated = false;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::BeginChild("##NodeGraphCanvas", ImVec2(0.0f, 0.0f), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse);
  // ImGui reads the window padding when the child begins, so it can be restored here, before any
  // node widget or pop-up sees the zero padding.
  ImGui::PopStyleVar();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  c.canvasId = window->GetID("##NodeGraphCanvasInput");
  // Computed inside the child window and stored, because the same name would hash to another id in
  // the parent window, where BeginCanvasPopup is called.
  c.popupId = window->GetID("##NodeGraphCanvasPopup");
  // No widget is submitted under this id, and ImGui releases an active id that is not kept alive
  // in a frame; without this call a drag would lose its hold on the mouse.
  ImGui::KeepAliveID(c.canvasId);
  c.origin = ImGui::GetCursorScreenPos();
  c.canvas = ImRect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
  // While dragging, the canvas itself is the active item. The flag keeps hovering true then, so
  // that a dragged link can still find the pin it is dropped on.
  c.canvasHovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  c.drawList = ImGui::GetWindowDrawList();

  // The grid.
  c.drawList->AddRectFilled(c.canvas.Min, c.canvas.Max, Colour(c, ColorStyle::GridBackground));
  const ImU32 line = Colour(c, ColorStyle::GridLine);
  // The remainder makes the grid follow the panning without end: a panning of 50 puts lines at 2,
  // 26, 50 and so on. A negative panning of -10 starts at -10, just outside the canvas, and the
  // first visible line is at 14.
  for (float x = std::fmod(c.panning.x, kGridSpacing); x < c.canvas.GetWidth(); x += kGridSpacing) {
    c.drawList->AddLine(ImVec2(c.canvas.Min.x + x, c.canvas.Min.y), ImVec2(c.canvas.Min.x + x, c.canvas.Max.y), line);
  }
  for (float y = std::fmod(c.panning.y, kGridSpacing); y < c.canvas.GetHeight(); y += kGridSpacing) {
    c.drawList->AddLine(ImVec2(c.canvas.Min.x, c.canvas.Min.y + y), ImVec2(c.canvas.Max.x, c.canvas.Min.y + y), line);
  }
  // The split comes before the nodes are submitted, so the count is a forecast: the known nodes
  // plus room for 8 new ones. The lower bound of 3 leaves one channel for the grid and one pair
  // for nodes.
  c.channels = std::clamp(1 + 2 * static_cast<int>(c.nodes.size() + 8), 3, kMaxChannels);
  c.depthIndex.clear();
  for (std::size_t i = 0; i < c.depth.size(); ++i) c.depthIndex[c.depth[i]] = static_cast<int>(i);
  c.splitter.Split(c.drawList, c.channels);
  c.splitter.SetCurrentChannel(c.drawList, 0);
}

void BeginNode(i64 id) {
  Context& c = Ctx();
  NodeState& node = Node(c, id);
  c.currentNode = id;
  c.inNode = true;
  c.hasTitle = false;
  c.nodePins.clear();
  c.nodeTitle = Colour(c, ColorStyle::TitleBar);
  c.nodeTitleHovered = Colour(c, ColorStyle::TitleBarHovered);
  c.nodeTitleSelected = Colour(c, ColorStyle::TitleBarSelected);
  c.nodeBackground = Colour(c, ColorStyle::NodeBackground);
  c.nodeOutline = Colour(c, ColorStyle::NodeOutline);
  // The contents go to the upper channel of the pair first; EndNode paints the background into the
  // lower one once it knows the size.
  c.splitter.SetCurrentChannel(c.drawList, ChannelOf(c, id, true));
  ImGui::PushID("node");
  // The pointer overload takes the full 64-bit id on a 64-bit build, where the int overload would
  // cut it.
  ImGui::PushID(reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
  const ImVec2 screen(c.origin.x + c.panning.x + node.gridPos.x, c.origin.y + c.panning.y + node.gridPos.y);
  ImGui::SetCursorScreenPos(ImVec2(screen.x + kNodePadding.x, screen.y + kNodePadding.y));
  ImGui::BeginGroup();
}

void BeginNodeTitleBar() { ImGui::BeginGroup(); }

// Needs the title's group to be the last item. A title text ending at y 100 gives a title bar down
// to 104, and the body starts at 108 in the same left column.
void EndNodeTitleBar() {
  Context& c = Ctx();
  ImGui::EndGroup();
  c.hasTitle = true;
  c.titleBottom = ImGui::GetItemRectMax().y + kNodePadding.y;
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetItemRectMin().x, c.titleBottom + kNodePadding.y));
}

void BeginInputAttribute(i64 id) { BeginAttribute(Ctx(), id, false); }
void EndInputAttribute() { EndAttribute(Ctx()); }
void BeginOutputAttribute(i64 id) { BeginAttribute(Ctx(), id, true); }
void EndOutputAttribute() { EndAttribute(Ctx()); }

// Measures the contents, then paints the frame beneath them and the pins over them. The outer
// group must close first, since its rectangle is the size of everything submitted since BeginNode.
void EndNode() {
  Context& c = Ctx();
  ImGui::EndGroup();
  NodeState& node = Node(c, c.currentNode);
  const ImVec2 screen(c.origin.x + c.panning.x + node.gridPos.x, c.origin.y + c.panning.y + node.gridPos.y);
  const ImVec2 contentMax = ImGui::GetItemRectMax();
  // For a node at x 100 whose contents end at 140, padding gives 148, but the minimum width pushes
  // the right edge to 160.
  ImRect rect(screen, ImVec2(std::max(contentMax.x + kNodePadding.x, screen.x + kMinNodeWidth),
                             contentMax.y + kNodePadding.y));
  node.rect = rect;
  node.frameDrawn = c.frame;
  c.drawnNodes.push_back(c.currentNode);

  const bool selected = Contains(c.selectedNodes, c.currentNode);
  // Hovering is decided in EndNodeEditor, so this highlight follows the previous frame's mouse
  // position.
  const bool hovered = c.hoverNode && c.hoveredNode == c.currentNode;
  c.splitter.SetCurrentChannel(c.drawList, ChannelOf(c, c.currentNode, false));
  c.drawList->AddRectFilled(rect.Min, rect.Max, c.nodeBackground, kNodeRounding);
  if (c.hasTitle) {
    const ImU32 title = selected ? c.nodeTitleSelected : hovered ? c.nodeTitleHovered : c.nodeTitle;
    c.drawList->AddRectFilled(rect.Min, ImVec2(rect.Max.x, c.titleBottom), title, kNodeRounding,
                              ImDrawFlags_RoundCornersTop);
  }
  c.drawList->AddRect(rect.Min, rect.Max, selected ? c.nodeTitleSelected : c.nodeOutline, kNodeRounding, 0,
                      selected ? 2.0f : 1.0f);
  c.splitter.SetCurrentChannel(c.drawList, ChannelOf(c, c.currentNode, true));
  for (const auto& [id, output] : c.nodePins) {
    PinState& pin = output ? c.outputs[id] : c.inputs[id];
    pin.pos = ImVec2(output ? rect.Max.x : rect.Min.x, pin.rowMid);
    const bool pinHovered = c.hoverPin && c.hoveredPin == id && c.hoverPinOutput == output;
    c.drawList->AddCircleFilled(pin.pos, kPinRadius,
                                Colour(c, pinHovered ? ColorStyle::PinHovered : ColorStyle::Pin));
  }
  ImGui::PopID();
  ImGui::PopID();
  c.inNode = false;
}

// Call it after EndNode of both nodes, because only there do the pins get this frame's positions.
// The curve itself is drawn later, in EndNodeEditor.
void Link(i64 id, i64 outputPin, i64 inputPin) {
  Context& c = Ctx();
  const auto out = c.outputs.find(outputPin);
  const auto in = c.inputs.find(inputPin);
  if (out == c.outputs.end() || in == c.inputs.end() || out->second.frameDrawn != c.frame ||
      in->second.frameDrawn != c.frame) {
    return;
  }
  LinkState& link = c.links[id];
  link.output = outputPin;
  link.input = inputPin;
  link.from = out->second.pos;
  link.to = in->second.pos;
  link.frameDrawn = c.frame;
  c.drawnLinks.push_back(id);
}

// The order matters: hovering is worked out first, as link colours and clicks depend on it; clicks
// then choose the mode, and the mode's step runs in the same frame. Nodes are already painted by
// then, so a move or a new selection shows on them in the next frame.
void EndNodeEditor() {
  Context& c = Ctx();
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImVec2 mouse = io.MousePos;
  const bool over = c.canvasHovered && c.canvas.Contains(mouse);

  // What is under the mouse, on this frame's geometry: a pin, else the top node, else a link.
  c.hoverNode = c.hoverLink = c.hoverPin = false;
  if (over) {
    // Squared distances save the root: the limit is 64, so a pin exactly 8 pixels away counts. The
    // nearest pin wins, and at equal distance the one checked later.
    float best = kPinHoverRadius * kPinHoverRadius;
    for (bool output : {false, true}) {
      for (const auto& [id, pin] : output ? c.outputs : c.inputs) {
        if (pin.frameDrawn != c.frame) continue;
        const float d = ImLengthSqr(ImVec2(pin.pos.x - mouse.x, pin.pos.y - mouse.y));
        if (d <= best) {
          best = d;
          c.hoverPin = true;
          c.hoveredPin = id;
          c.hoverPinOutput = output;
        }
      }
    }
    // Walks from top to bottom and stops at the first hit, so of overlapping nodes the upper one
    // is taken. A pin and its node can both be hovered; the click code below therefore asks for
    // the pin first.
    for (auto it = c.depth.rbegin(); it != c.depth.rend(); ++it) {
      const NodeState& node = c.nodes[*it];
      if (node.frameDrawn == c.frame && node.rect.Contains(mouse)) {
        c.hoverNode = true;
        c.hoveredNode = *it;
        break;
      }
    }
    if (!c.hoverPin && !c.hoverNode) {
      float nearest = kLinkHoverDistance;
      for (const i64 id : c.drawnLinks) {
        const float d = DistanceToLink(c.links[id], mouse);
        if (d <= nearest) {
          nearest = d;
          c.hoverLink = true;
          c.hoveredLink = id;
        }
      }
    }
  }
  c.editorHovered = over && !c.hoverNode && !c.hoverLink && !c.hoverPin;

  // The links, under every node.
  c.splitter.SetCurrentChannel(c.drawList, 0);
  for (const i64 id : c.drawnLinks) {
    const LinkState& link = c.links[id];
    ImVec2 c1;
    ImVec2 c2;
    LinkCurve(link.from, link.to, &c1, &c2);
    const ColorStyle style = Contains(c.selectedLinks, id)            ? ColorStyle::LinkSelected
                             : (c.hoverLink && c.hoveredLink == id) ? ColorStyle::LinkHovered
                                                                     : ColorStyle::Link;
    c.drawList->AddBezierCubic(link.from, c1, c2, link.to, Colour(c, style), kLinkThickness);
  }

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const bool modifier = io.KeyCtrl || io.KeyShift;
  // A widget inside a node takes its own clicks.
  const bool widgetBusy = (g.HoveredId != 0 && g.HoveredId != c.canvasId) || (g.ActiveId != 0 && g.ActiveId != c.canvasId);
  // Making the canvas the active item keeps other widgets from reacting while the mouse is dragged
  // across them.
  const auto take = [&] {
    ImGui::SetActiveID(c.canvasId, window);
    ImGui::FocusWindow(window);
  };
  if (c.mode == Mode::None && over && !widgetBusy) {
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
      if (c.hoverPin) {
        c.mode = Mode::DragLink;
        c.dragPin = c.hoveredPin;
        c.dragPinOutput = c.hoverPinOutput;
      } else if (c.hoverNode) {
        const i64 id = c.hoveredNode;
        // Ctrl on a selected node takes it out, and Shift on one leaves it in. A plain click on a
        // selected node changes nothing, so that a group can be dragged by any of its members.
        if (modifier && Contains(c.selectedNodes, id) && io.KeyCtrl) {
          Remove(c.selectedNodes, id);
        } else if (modifier) {
          Add(c.selectedNodes, id);
        } else if (!Contains(c.selectedNodes, id)) {
          c.selectedNodes = {id};
          c.selectedLinks.clear();
        }
        BringToFront(c, id);
        // A node just deselected with Ctrl must not drag the remaining selection along.
        c.mode = Contains(c.selectedNodes, id) ? Mode::DragNodes : Mode::None;
      } else if (c.hoverLink) {
        if (!modifier) {
          c.selectedNodes.clear();
          c.selectedLinks = {c.hoveredLink};
        } else if (io.KeyCtrl && Contains(c.selectedLinks, c.hoveredLink)) {
          Remove(c.selectedLinks, c.hoveredLink);
        } else {
          Add(c.selectedLinks, c.hoveredLink);
        }
      } else {
        if (!modifier) {
          c.selectedNodes.clear();
          c.selectedLinks.clear();
        }
        // Empty after a plain click; with Ctrl or Shift it holds the nodes that the box adds to.
        c.boxKept = c.selectedNodes;
        c.mode = Mode::BoxSelect;
        c.boxStart = mouse;
      }
      take();
    } else if (ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) {
      c.mode = Mode::Pan;
      take();
    }
  }
  // Acts on release and only when no drag is running, so letting go of the right button during
  // another drag opens nothing.
  if (over && c.editorHovered && c.mode == Mode::None && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
    ImGui::OpenPopupEx(c.popupId);
  }

  // The topmost channel, so the pending link and the selection box lie over the nodes.
  c.splitter.SetCurrentChannel(c.drawList, c.channels - 1);
  switch (c.mode) {
    case Mode::None: break;
    case Mode::DragNodes:
      if (io.MouseDown[ImGuiMouseButton_Left]) {
        for (const i64 id : c.selectedNodes) {
          NodeState& node = Node(c, id);
          // There is no zoom, so a mouse movement in pixels is the same distance in grid space.
          node.gridPos = ImVec2(node.gridPos.x + io.MouseDelta.x, node.gridPos.y + io.MouseDelta.y);
        }
      } else {
        c.mode = Mode::None;
      }
      break;
    case Mode::DragLink: {
      const auto& pins = c.dragPinOutput ? c.outputs : c.inputs;
      const auto pin = pins.find(c.dragPin);
      if (pin != pins.end()) {
        ImVec2 c1;
        ImVec2 c2;
        const ImVec2 from = c.dragPinOutput ? pin->second.pos : mouse;
        const ImVec2 to = c.dragPinOutput ? mouse : pin->second.pos;
        LinkCurve(from, to, &c1, &c2);
        c.drawList->AddBezierCubic(from, c1, c2, to, Colour(c, ColorStyle::LinkHovered), kLinkThickness);
      }
      if (!io.MouseDown[ImGuiMouseButton_Left]) {
        // The link counts only when released over a pin of the other kind; anywhere else the drag
        // just ends. Dragging from input 5 to output 9 stores output 9 and input 5, the same as
        // the other way round. The link is only reported: the caller has to submit it with Link to
        // see it.
        if (c.hoverPin && c.hoverPinOutput != c.dragPinOutput && pin != pins.end()) {
          c.linkCreated = true;
          c.createdOutput = c.dragPinOutput ? c.dragPin : c.hoveredPin;
          c.createdInput = c.dragPinOutput ? c.hoveredPin : c.dragPin;
          c.createdOutputNode = c.outputs[c.createdOutput].node;
          c.createdInputNode = c.inputs[c.createdInput].node;
        }
        c.mode = Mode::None;
      }
      break;
    }
    case Mode::BoxSelect: {
      const ImRect box(ImMin(c.boxStart, mouse), ImMax(c.boxStart, mouse));
      c.drawList->AddRectFilled(box.Min, box.Max, Colour(c, ColorStyle::BoxSelector));
      c.drawList->AddRect(box.Min, box.Max, Colour(c, ColorStyle::LinkHovered));
      // A box of at most 2 pixels each way is treated as a click and leaves the selection as the
      // click set it.
      if (box.GetWidth() > 2.0f || box.GetHeight() > 2.0f) {
        // Rebuilt from the kept nodes each frame, so a node drops out again when the box shrinks
        // away from it. Touching the box is enough; it need not enclose the node.
        c.selectedNodes = c.boxKept;
        for (const i64 id : c.drawnNodes) {
          if (box.Overlaps(c.nodes[id].rect)) Add(c.selectedNodes, id);
        }
      }
      if (!io.MouseDown[ImGuiMouseButton_Left]) c.mode = Mode::None;
      break;
    }
    case Mode::Pan:
      if (io.MouseDown[ImGuiMouseButton_Middle]) {
        c.panning = ImVec2(c.panning.x + io.MouseDelta.x, c.panning.y + io.MouseDelta.y);
      } else {
        c.mode = Mode::None;
      }
      break;
  }
  // Frees the mouse for other widgets once no drag is running, including in the very frame of a
  // click that only selected a link.
  if (c.mode == Mode::None && g.ActiveId == c.canvasId) ImGui::ClearActiveID();

  // Must happen before EndChild, while the child window that owns the draw list is still open.
  c.splitter.Merge(c.drawList);
  c.drawList = nullptr;
  ImGui::EndChild();
}

// A colour counts at the moment it is read: the grid's in BeginNodeEditor, a node's in BeginNode,
// the pins' in EndNode and the links' in EndNodeEditor. Calling this just around Link is therefore
// not enough to colour that link. An item of Count or above pushes nothing and needs no pop.
void PushColorStyle(ColorStyle item, ImU32 colour) {
  Context& c = Ctx();
  if (item >= ColorStyle::Count) return;
  c.colourStack.emplace_back(item, c.colours[static_cast<int>(item)]);
  c.colours[static_cast<int>(item)] = colour;
}

// Restores in reverse order, so nested pushes of the same item unwind correctly. An extra pop is
// ignored.
void PopColorStyle() {
  Context& c = Ctx();
  if (c.colourStack.empty()) return;
  c.colours[static_cast<int>(c.colourStack.back().first)] = c.colourStack.back().second;
  c.colourStack.pop_back();
}

void SetNodeGridSpacePos(i64 node, ImVec2 position) { Node(Ctx(), node).gridPos = position; }
ImVec2 GetNodeGridSpacePos(i64 node) { return Node(Ctx(), node).gridPos; }

// With a panning of (20, -10), editor position (100, 50) is stored as (80, 60); later panning then
// moves the node along with the grid.
void SetNodeEditorSpacePos(i64 node, ImVec2 position) {
  Context& c = Ctx();
  Node(c, node).gridPos = ImVec2(position.x - c.panning.x, position.y - c.panning.y);
}

ImVec2 GetNodeEditorSpacePos(i64 node) {
  Context& c = Ctx();
  const ImVec2 grid = Node(c, node).gridPos;
  return ImVec2(grid.x + c.panning.x, grid.y + c.panning.y);
}

// Relies on the canvas origin from the latest BeginNodeEditor; before the first one the origin is
// (0, 0).
void SetNodeScreenSpacePos(i64 node, ImVec2 position) {
  Context& c = Ctx();
  SetNodeEditorSpacePos(node, ImVec2(position.x - c.origin.x, position.y - c.origin.y));
}

ImVec2 GetNodeScreenSpacePos(i64 node) {
  Context& c = Ctx();
  const ImVec2 editor = GetNodeEditorSpacePos(node);
  return ImVec2(editor.x + c.origin.x, editor.y + c.origin.y);
}

ImVec2 GetPanning() { return Ctx().panning; }
void SetPanning(ImVec2 panning) { Ctx().panning = panning; }

// Reading does not clear the result: it stays until the next BeginNodeEditor. When it returns
// false, the caller's variables are left untouched.
bool IsLinkCreated(i64* outputPin, i64* inputPin, i64* outputNode, i64* inputNode) {
  const Context& c = Ctx();
  if (!c.linkCreated) return false;
  if (outputPin != nullptr) *outputPin = c.createdOutput;
  if (inputPin != nullptr) *inputPin = c.createdInput;
  if (outputNode != nullptr) *outputNode = c.createdOutputNode;
  if (inputNode != nullptr) *inputNode = c.createdInputNode;
  return true;
}

bool IsEditorHovered() { return Ctx().editorHovered; }

// Gives the result of the latest EndNodeEditor. The caller's variable is written only when a node
// is hovered.
bool IsNodeHovered(i64* node) {
  const Context& c = Ctx();
  if (c.hoverNode && node != nullptr) *node = c.hoveredNode;
  return c.hoverNode;
}

bool IsLinkHovered(i64* link) {
  const Context& c = Ctx();
  if (c.hoverLink && link != nullptr) *link = c.hoveredLink;
  return c.hoverLink;
}

bool IsPinHovered(i64* pin, bool* output) {
  const Context& c = Ctx();
  if (c.hoverPin) {
    if (pin != nullptr) *pin = c.hoveredPin;
    if (output != nullptr) *output = c.hoverPinOutput;
  }
  return c.hoverPin;
}

int NumSelectedNodes() { return static_cast<int>(Ctx().selectedNodes.size()); }
int NumSelectedLinks() { return static_cast<int>(Ctx().selectedLinks.size()); }
// Returns a copy, so the caller may change the selection while going through it.
std::vector<i64> GetSelectedNodes() { return Ctx().selectedNodes; }
std::vector<i64> GetSelectedLinks() { return Ctx().selectedLinks; }
// Selecting twice keeps one entry at its first place, and the node is not brought to the front.
void SelectNode(i64 node) { Add(Ctx().selectedNodes, node); }
void SelectLink(i64 link) { Add(Ctx().selectedLinks, link); }
void ClearNodeSelection() { Ctx().selectedNodes.clear(); }
void ClearLinkSelection() { Ctx().selectedLinks.clear(); }
bool IsNodeSelected(i64 node) { return Contains(Ctx().selectedNodes, node); }
bool IsLinkSelected(i64 link) { return Contains(Ctx().selectedLinks, link); }

// Erases from `nodes` and `depth` together to keep the two in step. Its pins stay in their maps,
// but their old frame number makes Link pass over them. Using the id again makes a new node at (0,
// 0) on top.
void ForgetNode(i64 node) {
  Context& c = Ctx();
  c.nodes.erase(node);
  Remove(c.depth, node);
  Remove(c.selectedNodes, node);
}

// Fails only for an unknown or never drawn node; for one skipped lately it gives the rectangle of
// the last frame that drew it.
bool GetNodeRect(i64 node, ImVec2* min, ImVec2* max) {
  Context& c = Ctx();
  const auto it = c.nodes.find(node);
  if (it == c.nodes.end() || it->second.frameDrawn < 0) return false;
  if (min != nullptr) *min = it->second.rect.Min;
  if (max != nullptr) *max = it->second.rect.Max;
  return true;
}

// Like GetNodeRect, this may answer with a position from an earlier frame.
bool GetInputPinPos(i64 pin, ImVec2* position) {
  Context& c = Ctx();
  const auto it = c.inputs.find(pin);
  if (it == c.inputs.end() || it->second.frameDrawn < 0) return false;
  if (position != nullptr) *position = it->second.pos;
  return true;
}

bool GetOutputPinPos(i64 pin, ImVec2* position) {
  Context& c = Ctx();
  const auto it = c.outputs.find(pin);
  if (it == c.outputs.end() || it->second.frameDrawn < 0) return false;
  if (position != nullptr) *position = it->second.pos;
  return true;
}

ImVec2 GetCanvasOrigin() { return Ctx().origin; }

bool BeginCanvasPopup() {
  return ImGui::BeginPopupEx(Ctx().popupId, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                ImGuiWindowFlags_NoSavedSettings);
}

}  // namespace Quor::Editor::NodeGraph
