#version 450 core
// View framebuffer program, fragment stage: the view's colour texture (unit 0).

in vec2 texCoord;
out vec4 fragColor;

layout(binding = 0) uniform sampler2D screenTexture;

void main() {
  fragColor = texture(screenTexture, texCoord);
}
