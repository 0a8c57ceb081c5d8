// Model: the resource of a converted ".model" file, holding its meshes, node tree, bounds and
// global inverse transform on the CPU, and the three things the renderer asks of a loaded model:
// its renderer meshes, its root transform and a skeleton per render instance.
//
// The render system calls BuildRenderMeshes once per model and hands the meshes to the
// renderer's packet registration, which uploads them to the GPU; that is the only place the
// model's data reaches the GPU. Bone indices in the renderer vertices are those of the skeleton
// BuildSkeleton makes, because both visit the bones in the same order.
#pragma once
#include <istream>
#include <vector>

#include "resources/ModelData.h"
#include "resources/Resource.h"

class Model : public Resource {
public:
  // Reads the file at `path` with Core::ReadUserFile (a regular file of at most
  // Core::FileKinds::Model's size) and ReadModelFile.
  bool Load() override;
  // Replaces the whole model data by an empty one; returns true.
  bool Unload() override;
  // Reads one ".model" file from `in` into `data`. False for a file older than the reader
  // (logged on "CORE" with the rebuild-the-converter warning, also when the file is missing)
  // or a damaged one (logged on "APP"); `data` changes only on success.
  bool ReadModelFile(std::istream& in);

  // One renderer mesh per mesh, not yet registered with the renderer: 144-byte vertices with
  // up to four bone influences each (the first four in file order; bone indices shared by all
  // meshes, in order of first appearance), the indices, triangle count = index count / 3.
  std::vector<RenderMesh> BuildRenderMeshes() const;
  // The transposed transform of the root's first child whose name lacks "$AssimpFbx$"; the
  // identity when there is none.
  Core::Math::Mat4x4 GetRootNodeTransform() const;
  // Fills `skeleton` afresh: one bone per distinct name (the first offset met wins), the global
  // inverse transform and a copy of the node tree.
  void BuildSkeleton(ModelSkeleton& skeleton) const;

  ModelData data;  // the file's content; empty when unloaded

  RTTR_ENABLE(Resource)
};
