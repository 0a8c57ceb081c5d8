#version 450 core
// Flat-drawing pass, fragment stage: the game view's colour with the flat layer added on top.
// An absent flat texture samples as (0, 0, 0, 1) and adds nothing.

in vec2 texCoord;
out vec4 fragColor;

layout(binding = 0) uniform sampler2D gBase;
layout(binding = 1) uniform sampler2D gFlat;

void main() {
  vec4 base = texelFetch(gBase, ivec2(gl_FragCoord.xy), 0);
  vec4 flatLayer = texture(gFlat, texCoord);
  fragColor = vec4(base.rgb + flatLayer.rgb * flatLayer.a, base.a);
}
