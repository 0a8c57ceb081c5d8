#version 450 core
// Debug lines, fragment stage: the vertex colour.

in vec4 color;
out vec4 fragColor;

void main() {
  fragColor = color;
}
