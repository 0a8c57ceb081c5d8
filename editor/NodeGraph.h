// Quor::Editor::NodeGraph: the node-graph widget the behaviour-tree editor draws its trees with,
// drawn over ImGui's draw lists. A canvas with a grid, panned by dragging with the middle mouse
// button; nodes with a title bar and ordinary ImGui widgets inside; input pins on a node's left
// edge and output pins on its right edge; links drawn as bezier curves from an output pin to an
// input pin.
//
// The user drags nodes by their title bar or body (never while a widget inside is in use), drags
// a new link from a pin to a pin of the other kind (either way round), selects nodes and links
// by clicking (Ctrl or Shift adds to the selection) and nodes by dragging a box on the empty
// canvas. What changed is asked after EndNodeEditor: IsLinkCreated (once per completed link,
// always reported from its output side), the selected nodes and links, the nodes' positions.
//
// Identifiers: nodes, input pins, output pins and links are four separate spaces of 64-bit ids,
// so an input pin and an output pin (or a pin and a node) of the same number never meet. A node
// keeps its position and its place in the drawing order from frame to frame; a position may be
// set before the node is first drawn. Every frame draws the graph anew:
//
//   NodeGraph::BeginNodeEditor();
//   for (node : nodes) {
//     NodeGraph::BeginNode(node.id);
//     NodeGraph::BeginNodeTitleBar(); ImGui::TextUnformatted(node.name); NodeGraph::EndNodeTitleBar();
//     NodeGraph::BeginInputAttribute(node.id); NodeGraph::EndInputAttribute();
//     ... widgets ...
//     NodeGraph::BeginOutputAttribute(node.id); NodeGraph::EndOutputAttribute();
//     NodeGraph::EndNode();
//   }
//   for (link : links) NodeGraph::Link(link.id, link.output, link.input);
//   NodeGraph::EndNodeEditor();
//   if (NodeGraph::IsLinkCreated(&out, &in, &outNode, &inNode)) ...
//
// Positions: grid space is the canvas's own (what is stored with a graph); editor space is grid
// space moved by the panning, measured from the canvas's top left; screen space is ImGui's.
//
// One editor context, made by Init (the ImGui layer's start) and freed by Shutdown. Main thread
// only, inside an ImGui window.
#pragma once
#include <vector>

#include <imgui.h>

#include "core/Types.h"

namespace Quor::Editor::NodeGraph {

// The colours a node or link takes; pushed and popped like ImGui's style colours.
enum class ColorStyle : u8 {
  NodeBackground,
  NodeOutline,
  TitleBar,
  TitleBarHovered,
  TitleBarSelected,
  Link,
  LinkHovered,
  LinkSelected,
  Pin,
  PinHovered,
  BoxSelector,
  GridBackground,
  GridLine,
  Count,
};

// Starts the default editor context (the ImGui layer's start calls it). A second call does nothing.
void Init();
// Frees it.
void Shutdown();
// Whether the context exists.
bool Started();

// The canvas: a child region filling the space left in the window.
void BeginNodeEditor();
// Draws the links and the pending link, then acts on the mouse: selection, dragging, panning,
// link creation; ends the canvas.
void EndNodeEditor();

// A node: its widgets follow, placed at its position. Nodes drawn later lie above earlier ones;
// a click brings a node to the top.
void BeginNode(i64 id);
void EndNode();
// The title bar's contents (between the two), drawn over the title colour.
void BeginNodeTitleBar();
void EndNodeTitleBar();
// A row with an input pin at the node's left edge (the row's middle height).
void BeginInputAttribute(i64 id);
void EndInputAttribute();
// A row with an output pin at the node's right edge.
void BeginOutputAttribute(i64 id);
void EndOutputAttribute();
// A link from the output pin `outputPin` to the input pin `inputPin`; pins not drawn this frame
// give no link.
void Link(i64 id, i64 outputPin, i64 inputPin);

// Colours for what is drawn next (nodes take theirs at BeginNode).
void PushColorStyle(ColorStyle item, ImU32 colour);
void PopColorStyle();

// Positions of a node (set ones take effect at once, also before its first draw).
void SetNodeGridSpacePos(i64 node, ImVec2 position);
ImVec2 GetNodeGridSpacePos(i64 node);
void SetNodeEditorSpacePos(i64 node, ImVec2 position);
ImVec2 GetNodeEditorSpacePos(i64 node);
void SetNodeScreenSpacePos(i64 node, ImVec2 position);
ImVec2 GetNodeScreenSpacePos(i64 node);
// The panning (grid space to editor space).
ImVec2 GetPanning();
void SetPanning(ImVec2 panning);

// After EndNodeEditor: whether a link was completed this frame, with its output and input pins
// and their nodes (any pointer may be null).
bool IsLinkCreated(i64* outputPin, i64* inputPin, i64* outputNode = nullptr, i64* inputNode = nullptr);
// Whether the mouse is over the canvas and over no node, pin or link (the empty canvas).
bool IsEditorHovered();
// The node, link or pin under the mouse; false when none.
bool IsNodeHovered(i64* node);
bool IsLinkHovered(i64* link);
bool IsPinHovered(i64* pin, bool* output = nullptr);

// The selection, in the order it was made.
int NumSelectedNodes();
int NumSelectedLinks();
std::vector<i64> GetSelectedNodes();
std::vector<i64> GetSelectedLinks();
void SelectNode(i64 node);
void SelectLink(i64 link);
void ClearNodeSelection();
void ClearLinkSelection();
bool IsNodeSelected(i64 node);
bool IsLinkSelected(i64 link);
// Forgets a node that is gone (its position, drawing order and selection).
void ForgetNode(i64 node);

// Where the last frame drew things, in screen space (tests and tools): false when it was not drawn.
bool GetNodeRect(i64 node, ImVec2* min, ImVec2* max);
bool GetInputPinPos(i64 pin, ImVec2* position);
bool GetOutputPinPos(i64 pin, ImVec2* position);
// The canvas's top left, in screen space.
ImVec2 GetCanvasOrigin();

// The empty canvas's context pop-up (opened by a right click on the empty canvas): true while it
// is open, then its contents follow and ImGui::EndPopup ends it. Called after EndNodeEditor.
bool BeginCanvasPopup();

}  // namespace Quor::Editor::NodeGraph
