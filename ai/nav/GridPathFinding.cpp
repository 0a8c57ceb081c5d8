// The jump-point search over a grid.
//
// How it is made fast without changing a single result:
// - blocked cells are bit lines (rows and columns), and a straight scan finds where it stops (a
//   blocked cell or one with a forced neighbour) 64 cells at a time with a bit search;
// - the bit lines of the last grid searched are kept per thread and remade only when the grid's
//   size or blocked-cell list differ;
// - the diagonal scan makes its node for a cell only when a straight scan from there adds a node
//   under it;
// - nodes come from a per-thread arena and are handed around without reference counts, the open
//   list is a bucket per g + h (a heap when the sums spread too far), giving the order the
//   expansion rule asks for, and the default heuristic is called without the std::function;
// - a direction table with longer (or zero) steps falls back to scans one cell at a time.
#include "ai/nav/GridPathFinding.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "core/Log.h"

namespace Quor::AI {

namespace {

// The largest grid searched (cells); a larger one finds nothing, with a warning.
constexpr u64 kMaxCells = u64{1} << 26;

enum : u8 { kNoNode = 0, kOpen = 1, kClosed = 2 };

// The default heuristic: the octile distance in step costs.
struct Octile {
  i32 straight = 10;
  i32 diagonal = 14;
  i32 operator()(const Cell& reached, const Cell& goal) const {
    const i32 dx = std::abs(reached.x - goal.x);
    const i32 dy = std::abs(reached.y - goal.y);
    return straight * (std::max(dx, dy) - std::min(dx, dy)) + diagonal * std::min(dx, dy);
  }
};

// What a straight scan met first.
enum class Met : u8 { kWall, kGoal, kJumpPoint };

// The blocked cells of a grid as bit lines, one line per row (cells along x) or one per column
// (cells along y). Every line has a blocked cell before its first and after its last cell, and a
// blocked line lies on either side of the grid, so that every cell next to the grid reads as
// blocked; the lines lie end to end in one bit string, with spare words at both ends. Beside the
// blocked bits it keeps, for each scan direction, the cells where such a scan stops: blocked cells
// and cells with a forced neighbour (on a side line, the cell beside it blocked and the next one
// in the scan's direction open; a side line outside the grid, all blocked, has none). A scan thus
// reads 64 cells at a time and needs no bounds tests: it always stops at the blocked cell past its
// line's end.
class BitLines {
public:
  // `count` lines of `length` cells, all open, between the two blocked ones.
  void Reset(i32 count, i32 length) {
    count_ = count;
    length_ = length;
    stride_ = static_cast<u64>(length) + 2;
    const std::size_t words = static_cast<std::size_t>((static_cast<u64>(count) + 2) * stride_ / 64 + 4);
    blocked_.assign(words, 0);
    for (i32 pos = -1; pos <= length; ++pos) {
      Set(Bit(-1, pos));
      Set(Bit(count, pos));
    }
    for (i32 line = 0; line < count; ++line) {
      Set(Bit(line, -1));
      Set(Bit(line, length));
    }
  }
  // Blocks cell `pos` of `line` (both inside).
  void Block(i32 line, i32 pos) { Set(Bit(line, pos)); }
  // Fills the stops of both scan directions from the blocked cells.
  void Finish() {
    forward_.assign(blocked_.size(), 0);
    backward_.assign(blocked_.size(), 0);
    if (count_ <= 0) return;
    // Line 0 starts past the first spare word and the line before it, so every read below stays
    // inside the string; the words also hold bits of the outer lines, which no scan reads.
    const std::size_t first = static_cast<std::size_t>(Bit(0, -1) >> 6);
    const std::size_t last = static_cast<std::size_t>(Bit(count_ - 1, length_) >> 6);
    for (std::size_t w = first; w <= last; ++w) {
      const u64 bit = static_cast<u64>(w) * 64;
      const u64 up = Window(blocked_, bit + stride_);
      const u64 down = Window(blocked_, bit - stride_);
      forward_[w] =
          blocked_[w] | (up & ~Window(blocked_, bit + stride_ + 1)) | (down & ~Window(blocked_, bit - stride_ + 1));
      backward_[w] =
          blocked_[w] | (up & ~Window(blocked_, bit + stride_ - 1)) | (down & ~Window(blocked_, bit - stride_ - 1));
    }
  }
  // Whether cell `pos` of `line` is blocked; every cell next to the grid is.
  bool Blocked(i32 line, i32 pos) const {
    const u64 bit = Bit(line, pos);
    return ((blocked_[bit >> 6] >> (bit & 63)) & 1) != 0;
  }
  // The first stop after `from` (step +1) or before it (step -1) on `line`, and whether it is
  // blocked (rather than forced).
  i32 Scan(i32 line, i32 from, i32 step, bool& blocked) const {
    if (step > 0) {
      const u64 bit = Bit(line, from + 1);
      for (u64 k = 0;; k += 64) {
        const u64 stops = Window(forward_, bit + k);
        if (stops != 0) {
          const int at = __builtin_ctzll(stops);
          blocked = ((Window(blocked_, bit + k) >> at) & 1) != 0;
          return from + 1 + static_cast<i32>(k) + at;
        }
      }
    }
    // Downwards each window ends (bit 63) at the cell tested first in it.
    const u64 bit = Bit(line, from - 1) - 63;
    for (u64 k = 0;; k += 64) {
      const u64 stops = Window(backward_, bit - k);
      if (stops != 0) {
        const int below = __builtin_clzll(stops);
        blocked = ((Window(blocked_, bit - k) >> (63 - below)) & 1) != 0;
        return from - 1 - static_cast<i32>(k) - below;
      }
    }
  }

private:
  // Lines run from -1 to count and cells from -1 to length, after the first spare word.
  u64 Bit(i32 line, i32 pos) const {
    return 64 + static_cast<u64>(static_cast<i64>(line) + 1) * stride_ +
           static_cast<u64>(static_cast<i64>(pos) + 1);
  }
  void Set(u64 bit) { blocked_[bit >> 6] |= u64{1} << (bit & 63); }
  // The 64 bits of `words` from `bit` up.
  static u64 Window(const std::vector<u64>& words, u64 bit) {
    const std::size_t word = static_cast<std::size_t>(bit >> 6);
    const unsigned shift = static_cast<unsigned>(bit & 63);
    return (words[word] >> shift) | ((words[word + 1] << 1) << (63 - shift));
  }

  i32 count_ = 0;                // lines
  i32 length_ = 0;               // cells per line
  u64 stride_ = 0;               // bits per line: its cells and the two past its ends
  std::vector<u64> blocked_;     // the blocked cells
  std::vector<u64> forward_;     // where scans by +1 stop
  std::vector<u64> backward_;    // where scans by -1 stop
};

// The bit lines of the last grid searched on this thread, remade when its size or blocked-cell
// list differ from the copy kept here.
struct GridLines {
  bool made = false;
  i32 width = 0;
  i32 height = 0;
  std::vector<std::pair<i32, i32>> blocked;  // the list they were made from
  BitLines rows;                             // a line per y, its cells along x
  BitLines columns;                          // a line per x, its cells along y

  void Update(const Grid& grid) {
    if (made && width == grid.width && height == grid.height && blocked == grid.blocked) return;
    made = true;
    width = grid.width;
    height = grid.height;
    blocked = grid.blocked;
    rows.Reset(height, width);
    columns.Reset(width, height);
    for (const auto& [x, y] : blocked) {
      if (!grid.Inside(x, y)) continue;
      rows.Block(y, x);
      columns.Block(x, y);
    }
    rows.Finish();
    columns.Finish();
  }
};

// The nodes of one search at a time, made in large blocks and all destroyed at once when the
// search ends. Pointers to them own nothing (see Search::Make).
class NodeArena {
public:
  using Node = GridPathFinding::AStarNode;
  Node* New() {
    if (made_ == blocks_.size() * kBlockNodes) blocks_.push_back(std::make_unique<Slot[]>(kBlockNodes));
    Node* node = new (Place(made_)) Node();
    ++made_;
    return node;
  }
  // Destroys every node; after a large search only a few blocks are kept.
  void Clear() {
    for (std::size_t i = 0; i < made_; ++i) std::launder(reinterpret_cast<Node*>(Place(i)))->~Node();
    made_ = 0;
    if (blocks_.size() > kKeptBlocks) blocks_.resize(kKeptBlocks);
  }
  ~NodeArena() { Clear(); }

private:
  struct alignas(Node) Slot {
    unsigned char bytes[sizeof(Node)];
  };
  void* Place(std::size_t i) { return &blocks_[i / kBlockNodes][i % kBlockNodes]; }

  static constexpr std::size_t kBlockNodes = 2048;
  static constexpr std::size_t kKeptBlocks = 16;
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::size_t made_ = 0;  // nodes made since the last Clear
};

// The open list's order of node numbers (given in the order the nodes are added): the smallest
// g + h first and, among equal sums, the node added last. While the sums stay within kSpan of the
// first one, each sum has a bucket, a stack of its nodes linked through `below_`, and a cursor
// walks up to the lowest filled bucket. A sum outside that window moves every node into a binary
// heap of keys (g + h with its sign bit flipped in the high half, so that unsigned order is signed
// order, and the complement of the number in the low half), which serves the rest of the search.
class OpenList {
public:
  void Clear() {
    heap_.clear();
    top_.clear();
    below_.clear();
    inHeap_ = false;
    cursor_ = 0;
    size_ = 0;
  }
  bool Empty() const { return size_ == 0; }
  // `number` is the count of nodes added before this one.
  void Push(i32 sum, u32 number) {
    ++size_;
    if (!inHeap_) {
      if (below_.empty()) base_ = sum;
      const i64 bucket = static_cast<i64>(sum) - base_;
      if (bucket >= 0 && bucket < kSpan) {
        const auto b = static_cast<std::size_t>(bucket);
        if (b >= top_.size()) top_.resize(b + 1, kNone);
        below_.push_back(top_[b]);
        top_[b] = number;
        cursor_ = std::min(cursor_, b);
        return;
      }
      MoveToHeap();
    }
    heap_.push_back(Key(sum, number));
    std::push_heap(heap_.begin(), heap_.end(), std::greater<u64>());
  }
  // The next node's number; only when not empty.
  u32 Pop() {
    --size_;
    if (!inHeap_) {
      while (top_[cursor_] == kNone) ++cursor_;
      const u32 number = top_[cursor_];
      top_[cursor_] = below_[number];
      return number;
    }
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<u64>());
    const u32 number = 0xffffffffu - static_cast<u32>(heap_.back());
    heap_.pop_back();
    return number;
  }

private:
  static constexpr i64 kSpan = i64{1} << 16;
  static constexpr u32 kNone = 0xffffffffu;

  static u64 Key(i32 sum, u32 number) {
    return (u64{static_cast<u32>(sum) ^ 0x80000000u} << 32) | (0xffffffffu - number);
  }
  void MoveToHeap() {
    for (std::size_t b = cursor_; b < top_.size(); ++b) {
      const auto sum = static_cast<i32>(base_ + static_cast<i64>(b));
      for (u32 n = top_[b]; n != kNone; n = below_[n]) heap_.push_back(Key(sum, n));
    }
    std::make_heap(heap_.begin(), heap_.end(), std::greater<u64>());
    inHeap_ = true;
  }

  bool inHeap_ = false;      // the heap serves
  i64 base_ = 0;             // the sum of bucket 0
  std::vector<u32> top_;     // per bucket, the last node added to it, or kNone
  std::vector<u32> below_;   // per node, the one added before it to its bucket, or kNone
  std::size_t cursor_ = 0;   // no filled bucket below this one
  std::size_t size_ = 0;     // nodes in the list
  std::vector<u64> heap_;    // the keys, smallest first
};

// A thread's tables for its searches, kept between them.
struct SearchTables {
  GridLines lines;
  std::vector<u8> marks;  // one byte per cell: no node, open, closed
  NodeArena arena;
  OpenList open;
  std::vector<GridPathFinding::NodePtr> nodes;  // the nodes added, by number
};

}  // namespace

struct GridPathFinding::Search {
  const Grid& grid;
  const BitLines& rows;      // a line per y, its cells along x
  const BitLines& columns;   // a line per x, its cells along y
  std::vector<u8>& marks;    // one byte per cell: no node, open, closed
  NodeArena& arena;          // the nodes
  OpenList& open;            // numbers of the open nodes
  std::vector<NodePtr>& nodes;  // the nodes added, by number; moved out when taken from the list
  const Heuristic& heuristic;
  const Octile* octile;      // the heuristic when it is the default one, called directly

  std::size_t Index(i32 x, i32 y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.width) + static_cast<std::size_t>(x);
  }
  bool Inside(i64 x, i64 y) const { return x >= 0 && y >= 0 && x < grid.width && y < grid.height; }
  // For cells inside the grid or next to it, which all read as blocked.
  bool Blocked(i32 x, i32 y) const { return rows.Blocked(y, x); }
  u8& Mark(i32 x, i32 y) { return marks[Index(x, y)]; }
  i32 Estimate(const Cell& cell, const Cell& goal) const {
    return octile != nullptr ? (*octile)(cell, goal) : heuristic(cell, goal);
  }

  // A node as MakeNode makes it, but in the arena, which keeps it until the search ends: the
  // pointer to it owns nothing (an empty owner with the node's address), so handing it around
  // counts no references.
  NodePtr Make(const Cell& cell, NodePtr parent, i32 g, i32 h) {
    AStarNode* node = arena.New();
    node->g = g;
    node->h = h;
    node->x = cell.x;
    node->y = cell.y;
    node->parent = std::move(parent);
    return NodePtr(NodePtr(), node);
  }
  void Push(NodePtr node) {
    open.Push(node->g + node->h, static_cast<u32>(nodes.size()));
    nodes.push_back(std::move(node));
  }
  NodePtr Pop() { return std::move(nodes[open.Pop()]); }
  // Adds a jump point unless its cell already has a node.
  void AddJumpPoint(const Cell& cell, const NodePtr& parent, i32 g, i32 h) {
    u8& mark = Mark(cell.x, cell.y);
    if (mark != kNoNode) return;
    mark = kOpen;
    Push(Make(cell, parent, g, h));
  }

  // The straight scan from `from` along axis 0 (x) or 1 (y) by `step`: what it met first, and
  // there the cell and the cost from `from`. A jump point is reported whether or not its cell
  // already has a node.
  __attribute__((always_inline)) Met Straight(const Cell& from, int axis, i32 step, const Cell& goal, Cell& cell,
                                              i32& cost) const {
    if (__builtin_expect(step != 1 && step != -1, 0)) return StraightByCells(from, axis, step, goal, cell, cost);
    const bool alongX = axis == 0;
    const BitLines& lines = alongX ? rows : columns;
    const i32 line = alongX ? from.y : from.x;
    const i32 start = alongX ? from.x : from.y;
    bool wall = false;
    const i32 stop = lines.Scan(line, start, step, wall);
    // The goal, never blocked, is met when it lies on the line up to the stop.
    const i32 goalPos = alongX ? goal.x : goal.y;
    const bool goalMet =
        (alongX ? goal.y : goal.x) == line && (goalPos - start) * step > 0 && (stop - goalPos) * step >= 0;
    const i32 met = goalMet ? goalPos : stop;
    if (!goalMet && wall) return Met::kWall;
    // As many straight steps, added one by one.
    cost = static_cast<i32>(static_cast<u32>(grid.straightCost) * static_cast<u32>(std::abs(met - start)));
    cell = alongX ? Cell{met, from.y} : Cell{from.x, met};
    return goalMet ? Met::kGoal : Met::kJumpPoint;
  }
  // The diagonal scan. With steps of one cell (`unit`) a step off the grid lands next to it,
  // where every cell reads as blocked, so no bounds tests are needed.
  template <bool unit>
  void Diagonal(const NodePtr& node, i32 dx, i32 dy, const Cell& goal) {
    const i32 cost = grid.diagonalCost;
    i32 g = node->g;
    i32 x = node->x;
    i32 y = node->y;
    for (;;) {
      if (!unit && !Inside(i64{x} + dx, i64{y} + dy)) return;
      const Cell next{x + dx, y + dy};
      if (Blocked(next.x, next.y)) return;
      g += cost;
      if (next == goal) {
        Push(Make(next, node, g, 0));
        return;
      }
      bool jumpPoint = false;
      if (unit) {
        jumpPoint = (Blocked(x, next.y) & !Blocked(x, next.y + dy)) | (Blocked(next.x, y) & !Blocked(next.x + dx, y));
      } else {
        jumpPoint = (Blocked(x, next.y) && Inside(x, i64{next.y} + dy) && !Blocked(x, next.y + dy)) ||
                    (Blocked(next.x, y) && Inside(i64{next.x} + dx, y) && !Blocked(next.x + dx, y));
      }
      if (!jumpPoint) {
        // The straight scans from here, along y and then, if that one met a wall, along x. A
        // node they add hangs under a node of this cell, made only then.
        Cell met;
        i32 straight = 0;
        Met what = Straight(next, 1, dy, goal, met, straight);
        if (what == Met::kWall) what = Straight(next, 0, dx, goal, met, straight);
        if (what == Met::kGoal) {
          Push(Make(met, Make(next, node, g, Estimate(next, goal)), g + straight, 0));
        } else if (what == Met::kJumpPoint && Mark(met.x, met.y) == kNoNode) {
          AddJumpPoint(met, Make(next, node, g, Estimate(next, goal)), g + straight, Estimate(met, goal));
        }
        jumpPoint = what != Met::kWall;
      }
      if (jumpPoint) {
        if (Mark(next.x, next.y) == kNoNode) AddJumpPoint(next, node, g, Estimate(next, goal));
        return;
      }
      x = next.x;
      y = next.y;
    }
  }
  // The same, one cell at a time, for steps longer than one cell (a direction table may hold
  // them); a step of 0 meets nothing.
  __attribute__((noinline)) Met StraightByCells(const Cell& from, int axis, i32 step, const Cell& goal, Cell& cell,
                                                i32& cost) const {
    if (step == 0) return Met::kWall;
    const i64 stepX = axis == 0 ? step : 0;
    const i64 stepY = axis == 0 ? 0 : step;
    i64 x = from.x;
    i64 y = from.y;
    u32 steps = 0;
    for (;;) {
      x += stepX;
      y += stepY;
      if (!Inside(x, y) || Blocked(static_cast<i32>(x), static_cast<i32>(y))) return Met::kWall;
      cost = static_cast<i32>(static_cast<u32>(grid.straightCost) * ++steps);
      cell = Cell{static_cast<i32>(x), static_cast<i32>(y)};
      if (cell == goal) return Met::kGoal;
      // The sides across the scan: blocked, with the cell after it in the step's direction open.
      for (const i64 side : {1, -1}) {
        const i64 sx = x + (axis == 0 ? 0 : side);
        const i64 sy = y + (axis == 0 ? side : 0);
        if (Inside(sx, sy) && Blocked(static_cast<i32>(sx), static_cast<i32>(sy)) &&
            Inside(sx + stepX, sy + stepY) && !Blocked(static_cast<i32>(sx + stepX), static_cast<i32>(sy + stepY))) {
          return Met::kJumpPoint;
        }
      }
    }
  }
};

GridPathFinding::GridPathFinding()
    : directions{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}} {}

GridPathFinding::GridPathFinding(std::shared_ptr<Grid> grid_) : GridPathFinding() {
  grid = std::move(grid_);
  const i32 straight = grid != nullptr ? grid->straightCost : 10;
  const i32 diagonal = grid != nullptr ? grid->diagonalCost : 14;
  heuristic = Octile{straight, diagonal};
}

GridPathFinding::NodePtr GridPathFinding::MakeNode(const Cell& cell, NodePtr parent, i32 g, i32 h) {
  auto node = std::make_shared<AStarNode>();
  node->g = g;
  node->h = h;
  node->x = cell.x;
  node->y = cell.y;
  node->parent = std::move(parent);
  return node;
}

std::vector<std::pair<f32, f32>> GridPathFinding::FindPath(Cell start, Cell goal) const {
  std::vector<std::pair<f32, f32>> result;
  if (grid == nullptr) return result;
  const Grid& g = *grid;
  if (!g.Inside(start.x, start.y) || !g.Inside(goal.x, goal.y)) return result;
  const u64 cells = static_cast<u64>(g.width) * static_cast<u64>(g.height);
  if (cells > kMaxCells) {
    Core::Log::App()->warn("Grid of {0} x {1} cells is too large to search", g.width, g.height);
    return result;
  }
  // The thread's tables; a search started from inside another one (by its heuristic) gets its
  // own, so as not to disturb the outer one's.
  thread_local SearchTables threadTables;
  thread_local bool threadTablesInUse = false;
  std::unique_ptr<SearchTables> ownTables;
  SearchTables* tables = &threadTables;
  if (threadTablesInUse) {
    ownTables = std::make_unique<SearchTables>();
    tables = ownTables.get();
  }
  const bool usesThreadTables = tables == &threadTables;
  if (usesThreadTables) threadTablesInUse = true;

  tables->lines.Update(g);
  const BitLines& rows = tables->lines.rows;
  if (!rows.Blocked(start.y, start.x) && !rows.Blocked(goal.y, goal.x)) {
    tables->marks.assign(cells, kNoNode);
    tables->open.Clear();
    tables->nodes.clear();
    Search search{g, rows, tables->lines.columns, tables->marks, tables->arena, tables->open, tables->nodes, heuristic,
                  heuristic.target<Octile>()};
    search.Mark(start.x, start.y) = kOpen;
    search.Push(search.Make(start, nullptr, 0, 0));
    NodePtr current;
    while (!search.open.Empty()) {
      current = search.Pop();
      if (current->x == goal.x && current->y == goal.y) break;
      search.Mark(current->x, current->y) = kClosed;
      JumpHorizontal(current, 1, goal, search);
      JumpHorizontal(current, -1, goal, search);
      JumpVertical(current, 1, goal, search);
      JumpVertical(current, -1, goal, search);
      for (std::size_t d = 4; d < 8; ++d) {
        JumpDiagonal(current, directions[d].first, directions[d].second, goal, search);
      }
    }
    for (const AStarNode* node = current.get(); node != nullptr; node = node->parent.get()) {
      result.emplace_back(static_cast<f32>(node->x) * g.cellSize + g.originX,
                          static_cast<f32>(node->y) * g.cellSize + g.originZ);
    }
  }
  // No pointer to the search's nodes is left.
  tables->nodes.clear();
  tables->arena.Clear();
  if (usesThreadTables) threadTablesInUse = false;
  return result;
}

bool GridPathFinding::JumpHorizontal(const NodePtr& node, i32 step, const Cell& goal, Search& search) const {
  return JumpStraight(node, 0, step, goal, search);
}

bool GridPathFinding::JumpVertical(const NodePtr& node, i32 step, const Cell& goal, Search& search) const {
  return JumpStraight(node, 1, step, goal, search);
}

bool GridPathFinding::JumpStraight(const NodePtr& node, int axis, i32 step, const Cell& goal, Search& search) const {
  Cell cell;
  i32 cost = 0;
  switch (search.Straight(Cell{node->x, node->y}, axis, step, goal, cell, cost)) {
    case Met::kWall:
      return false;
    case Met::kGoal:
      search.Push(search.Make(cell, node, node->g + cost, 0));  // the goal: no test for a node already there
      return true;
    case Met::kJumpPoint:
      if (search.Mark(cell.x, cell.y) == kNoNode) {
        search.AddJumpPoint(cell, node, node->g + cost, search.Estimate(cell, goal));
      }
      return true;
  }
  return false;
}

void GridPathFinding::JumpDiagonal(const NodePtr& node, i32 dx, i32 dy, const Cell& goal, Search& search) const {
  if ((dx == 1 || dx == -1) && (dy == 1 || dy == -1)) {
    search.Diagonal<true>(node, dx, dy, goal);
  } else if (dx != 0 || dy != 0) {  // a step that never moves meets nothing
    search.Diagonal<false>(node, dx, dy, goal);
  }
}

}  // namespace Quor::AI
