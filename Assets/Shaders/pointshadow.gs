#version 450 core
// Point shadow pass, geometry stage: each triangle into the six faces of the cube map.

layout(triangles) in;
layout(triangle_strip, max_vertices = 18) out;

uniform mat4 shadowMatrices[6];

out vec4 fragPosition;

void main() {
  for (int face = 0; face < 6; ++face) {
    gl_Layer = face;
    for (int i = 0; i < 3; ++i) {
      fragPosition = gl_in[i].gl_Position;
      gl_Position = shadowMatrices[face] * fragPosition;
      EmitVertex();
    }
    EndPrimitive();
  }
}
