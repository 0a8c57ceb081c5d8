// The undoable component edits: ModifyComponentCmd<T> holds a component's value before and after
// an edit, DeleteComponentCmd<T> the value of a component being removed. Both exist for the 22
// component types the inspector shows (Transform to UISlider); the inspector builds them:
//
//   // on activation: Transform before = *live;  ...the widgets edit *live...
//   // on release:
//   PostCommand(std::make_shared<ModifyComponentCmd<Transform>>(before, *live, entity));
//   // the close button of a component's header:
//   PostCommand(std::make_shared<DeleteComponentCmd<Light>>(entity));
//
// A held value is written into the live component through T's copy assignment, so T decides
// what a write carries and which change flags it raises (Transform, Light, Line and the UI
// components mark themselves dirty). Two types differ: a Rigidbody keeps the live component's
// physics body (a held value's body may have been deleted since), and a modified Script keeps its
// live C# objects and writes the held field values into them (MonoInstance::RefreshFields).
//
// The commands find the component by the entity's id each time they run and check that the
// entity is alive and holds T before writing: otherwise they return false and change nothing.
// Main thread only.
#pragma once
#include "core/Types.h"
#include "editor/ICommand.h"

namespace Quor {
struct Rigidbody;
struct Script;
}  // namespace Quor

namespace Quor::Editor {

// Writes `value` into the live component `live` (see above).
template <typename T>
void WriteComponent(T& live, const T& value);
// The live physics body stays.
template <>
void WriteComponent<Rigidbody>(Rigidbody& live, const Rigidbody& value);
// The live C# objects stay and take the held field values.
template <>
void WriteComponent<Script>(Script& live, const Script& value);

template <typename T>
class ModifyComponentCmd final : public ICommand {
public:
  ModifyComponentCmd(const T& before_, const T& after_, u64 entity_) : before(before_), after(after_), entity(entity_) {}
  // Writes `after`; false when the entity is gone or lacks T.
  bool Execute() override;
  // Writes `before`; false when the entity is gone or lacks T.
  bool Undo() override;

  T before;        // the value before the edit
  T after;         // the value after it
  u64 entity = 0;  // the entity

private:
  bool Write(const T& value);
};

template <typename T>
class DeleteComponentCmd final : public ICommand {
public:
  // Takes a copy of the entity's T now (T's default when the entity is gone or lacks it).
  explicit DeleteComponentCmd(u64 entity_);
  // Removes T (ComponentRemoved is published); false when the entity is gone or lacks T.
  bool Execute() override;
  // Adds T (ComponentAdded is published with the default value), then writes the saved value;
  // false when the entity is gone or holds T already.
  bool Undo() override;

  T saved;         // the removed value
  u64 entity = 0;  // the entity
};

}  // namespace Quor::Editor
