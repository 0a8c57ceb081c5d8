// The few operations of the model records: the identity matrix, comparison and transposition.
#include "resources/ModelData.h"

ModelMatrix ModelMatrix::Identity() {
  ModelMatrix identity;
  identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
  return identity;
}

bool ModelMatrix::operator==(const ModelMatrix& o) const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

ModelMatrix TransposedMatrix(const ModelMatrix& matrix) {
  ModelMatrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[c * 4 + r] = matrix.m[r * 4 + c];
  return t;
}
